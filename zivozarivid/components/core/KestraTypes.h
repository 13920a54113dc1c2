// Typed cell values of the component package: the value interface, booleans,
// integers, dates, times and date-times, the cell holder, the row of cells and
// the column description the data side supplies. Texts are Windows-1251.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestra::components {

// A value that a table cell holds. The thirteen virtual operations keep their
// order; the last seven are answered alike by every value type.
class TKestraType {
public:
    // Values are owned through this interface (a field owns its value), so the
    // destructor is virtual.
    virtual ~TKestraType() = default;
    virtual int GetSize() const = 0;
    virtual void Clear() = 0;
    // A null text is allowed; each type says what it means.
    virtual void SetStr(const char* text) = 0;
    virtual std::string GetStr() const = 0;
    virtual void SetText(const std::string& text) { SetStr(text.c_str()); }
    virtual std::string GetText() const { return GetStr(); }
    // Reserved operations: the argument is ignored.
    virtual int GetTag(int) const { return 0; }
    virtual bool IsUsable(int) const { return true; }
    virtual int GetAux1(int) const { return 0; }
    virtual int GetAux2(int) const { return 0; }
    virtual int GetAux3(int) const { return 0; }
    virtual int GetAux4(int) const { return 0; }
    virtual TKestraType* Self(int) { return this; }
};

class TKestraBool : public TKestraType {
public:
    TKestraBool() = default;
    explicit TKestraBool(bool v) : Value(v) {}
    int GetSize() const override { return 1; }
    void Clear() override { Value = false; }
    // True for texts whose first three characters (case ignored) are one of
    // "+", "y", "yes", "tru", "да", "ист", "1".
    void SetStr(const char* text) override;
    std::string GetStr() const override { return Value ? "+" : ""; }
    bool operator==(const TKestraBool& o) const { return Value == o.Value; }
    bool operator<(const TKestraBool& o) const { return !Value && o.Value; }
    bool Value = false;
};

class TKestraInt : public TKestraType {
public:
    static constexpr std::int64_t kNull = INT64_MIN;
    TKestraInt() = default;
    explicit TKestraInt(std::int64_t v) : Value(v) {}
    int GetSize() const override { return 8; }
    void Clear() override { Value = 0; }
    void SetStr(const char* text) override;
    std::string GetStr() const override;
    bool operator==(const TKestraInt& o) const { return Value == o.Value; }
    bool operator<(const TKestraInt& o) const { return Value < o.Value; }
    std::int64_t Value = 0;
};

// YYYYMMDD; 0 is no date.
class TKestraDate : public TKestraType {
public:
    int GetSize() const override { return 4; }
    void Clear() override { value_ = 0; }
    // Accepts YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY and YYYY-MM-DD.
    void SetStr(const char* text) override;
    std::string GetStr() const override;
    // Clears, then stores the date when it is valid.
    void Set(unsigned year, unsigned month, unsigned day);
    unsigned GetYear() const { return value_ / 10000; }
    unsigned GetMonth() const { return value_ % 10000 / 100; }
    unsigned GetDay() const { return value_ % 100; }
    std::uint32_t GetValue() const { return value_; }
    static bool IsLeapYear(unsigned year);
    static unsigned DaysInMonth(unsigned year, unsigned month);
    static bool IsValid(unsigned year, unsigned month, unsigned day);
    bool operator==(const TKestraDate& o) const { return value_ == o.value_; }
    bool operator<(const TKestraDate& o) const { return value_ < o.value_; }
    bool operator>=(const TKestraDate& o) const { return !(*this < o); }

private:
    std::uint32_t value_ = 0;
};

// Milliseconds since midnight; 0 is no time.
class TKestraTime : public TKestraType {
public:
    int GetSize() const override { return 4; }
    void Clear() override { value_ = 0; }
    void SetStr(const char* text) override;
    std::string GetStr() const override;
    // Leaves the value unchanged when a part is out of range.
    void Set(unsigned hour, unsigned minute, unsigned second, unsigned msec);
    unsigned GetHour() const { return value_ / 3600000 % 24; }
    unsigned GetMinute() const { return value_ % 3600000 / 60000; }
    unsigned GetSecond() const { return value_ % 60000 / 1000; }
    unsigned GetMSec() const { return value_ % 1000; }
    std::uint32_t GetValue() const { return value_; }
    bool operator==(const TKestraTime& o) const { return value_ == o.value_; }
    bool operator<(const TKestraTime& o) const { return value_ < o.value_; }

private:
    std::uint32_t value_ = 0;
};

class TKestraDateTime : public TKestraType {
public:
    int GetSize() const override { return Date.GetSize() + Time.GetSize(); }
    void Clear() override
    {
        Date.Clear();
        Time.Clear();
    }
    // A date token, blanks, a time token; the rest is ignored.
    void SetStr(const char* text) override;
    std::string GetStr() const override { return Format(0); }
    // Codes 0-2 day first with dots, 10-12 month first with slashes, 20-22
    // ISO order; x0 seconds, x1 minutes only, x2 milliseconds. Unknown codes
    // print as 0.
    std::string Format(int code) const;
    bool operator==(const TKestraDateTime& o) const { return Date == o.Date && Time == o.Time; }
    bool operator<(const TKestraDateTime& o) const { return Date < o.Date || (Date == o.Date && Time < o.Time); }
    bool operator>(const TKestraDateTime& o) const { return o < *this; }
    bool operator<=(const TKestraDateTime& o) const { return !(*this > o); }
    bool operator>=(const TKestraDateTime& o) const { return !(*this < o); }
    TKestraDate Date;
    TKestraTime Time;
};

// One cell: an owned value and a flag telling whether it was set.
class TKestraField {
public:
    TKestraField() = default;
    TKestraField(const TKestraField&) = delete;
    TKestraField& operator=(const TKestraField&) = delete;
    virtual ~TKestraField() { ClearValue(); }
    // Takes ownership of the value and marks the field as set.
    void Attach(std::unique_ptr<TKestraType> value);
    TKestraType* Value() const { return value_.get(); }
    bool IsSet() const { return set_; }
    // The value's text when set, else the empty text.
    std::string GetStr() const;
    void ClearValue();

private:
    bool set_ = false;
    std::unique_ptr<TKestraType> value_;
};

// The fields of one table row. An owning row creates fields on first access
// and frees them; a not-owning row only holds fields that belong elsewhere.
class TKestraRow {
public:
    explicit TKestraRow(int size = 0, int capacity = 1024, bool notOwning = false);
    TKestraRow(const TKestraRow&) = delete;
    TKestraRow& operator=(const TKestraRow&) = delete;
    ~TKestraRow() { Clear(); }
    // Grows the row up to the capacity; throws std::runtime_error outside it.
    // An empty slot of a not-owning row throws the bare text.
    TKestraField& Field(int index);
    TKestraField* GetField(int index) const;
    bool SetCount(int n);
    void Clear();
    // Puts a field in a slot (a not-owning row is filled this way); an owning
    // row takes it over and frees the one it replaces.
    void PutField(int index, TKestraField* field);
    int Size() const { return static_cast<int>(slots_.size()); }
    int FieldCount() const { return fieldCount_; }
    int Capacity() const { return capacity_; }
    bool NotOwning() const { return notOwning_; }

private:
    // Frees the field only when the row owns its fields.
    struct SlotDeleter {
        bool own = true;
        void operator()(TKestraField* f) const
        {
            if (own) delete f;
        }
    };
    using Slot = std::unique_ptr<TKestraField, SlotDeleter>;
    std::vector<Slot> slots_;
    int fieldCount_ = 0;
    int capacity_;
    bool notOwning_;
};

inline constexpr const char* kIndexOutOfBounds = "KESTRA Data Storage: Index out of bounds";
inline constexpr const char* kNullElement = "KESTRA Data Storage: Unable to access NULL element in array";

// A column as the data side describes it.
class TKestraHeaderItem {
public:
    TKestraHeaderItem() = default;
    TKestraHeaderItem(std::string name, std::string caption, std::uint8_t type)
        : name_(std::move(name)), caption_(std::move(caption)), type_(type)
    {
    }
    const char* GetName() const { return name_.c_str(); }
    const char* GetCaption() const { return caption_.c_str(); }
    std::uint8_t GetType() const { return type_; }

private:
    std::string name_;
    std::string caption_;
    std::uint8_t type_ = 0;
};

}  // namespace kestra::components
