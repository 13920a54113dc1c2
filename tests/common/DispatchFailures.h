// Window tests fail when an exception reaches the window layer's dispatch,
// unless the test says it expects it: while one of these lives, up to the
// given number of failures pass without failing the test.
#pragma once

namespace kestra::test {

class ExpectDispatchFailures {
public:
    explicit ExpectDispatchFailures(int count);
    ~ExpectDispatchFailures();
    ExpectDispatchFailures(const ExpectDispatchFailures&) = delete;
    ExpectDispatchFailures& operator=(const ExpectDispatchFailures&) = delete;
    // The failures that came while this lived.
    int Seen() const;

private:
    int before_ = 0;
};

}  // namespace kestra::test
