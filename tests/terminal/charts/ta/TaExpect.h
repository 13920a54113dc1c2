// Comparison of a function's output with a hand-computed vector: values exact
// in binary must match bit for bit, the others to 1e-9 relative.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terminal/charts/ta/TaLib.h"

// A hand-computed value; exact when it is representable (the test says so).
struct Want {
    double value;
    bool exact = false;
};

inline Want Exact(double v) { return {v, true}; }
inline Want Near(double v) { return {v, false}; }

inline void ExpectValues(const double* out, int count, const std::vector<Want>& want, const char* what)
{
    ASSERT_EQ(count, static_cast<int>(want.size())) << what;
    for (int i = 0; i < count; ++i) {
        if (want[i].exact) {
            EXPECT_EQ(out[i], want[i].value) << what << " [" << i << "]";
        } else {
            const double tolerance = want[i].value == 0.0 ? 1e-12 : std::fabs(want[i].value) * 1e-9;
            EXPECT_NEAR(out[i], want[i].value, tolerance) << what << " [" << i << "]";
        }
    }
}
