// The values an indicator stores on one bar, and a bar's map of them keyed by
// the indicators' serial numbers.
#pragma once

#include <utility>
#include <vector>

// One indicator's lines at one bar: the first always, the second and third
// when the indicator has them.
struct CIndicatorValue {
    bool hasSecond = false;
    bool hasThird = false;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;

    bool operator==(const CIndicatorValue&) const = default;
};

// A bar's indicator values by serial number. A bar holds a handful at most, so
// they are kept in one small vector ordered by serial.
class CIndicatorValueMap {
public:
    // GetExtremes' modes.
    static constexpr int kAllExceptSerial = 0;
    static constexpr int kOnlySerial = 1;

    // The value stored under a serial, or null.
    const CIndicatorValue* Lookup(long serial) const;
    // Stores a value under a serial, replacing an earlier one.
    void SetAt(long serial, const CIndicatorValue& value);
    // Removes the value under a serial; false when there was none.
    bool RemoveKey(long serial);
    // Removes every value.
    void RemoveAll() { values_.clear(); }
    int GetCount() const { return static_cast<int>(values_.size()); }
    // Makes room for values of count indicators at once.
    void Reserve(std::size_t count) { values_.reserve(count); }
    bool IsEmpty() const { return values_.empty(); }

    // The largest and smallest of the values of the records selected: every
    // record when serial < 0; otherwise mode 0 every record but serial's, mode
    // 1 only serial's, any other mode every record. A record gives its first
    // value and its second and third when present. False, leaving max and min
    // untouched, when nothing was selected.
    bool GetExtremes(double& max, double& min, long serial, int mode) const;

    const std::vector<std::pair<long, CIndicatorValue>>& GetValues() const { return values_; }

private:
    std::vector<std::pair<long, CIndicatorValue>> values_;
};
