// A workbook program that records the calls it is given, one line each, and
// can be told to refuse a sheet name, to fail starting, or to be gone.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zivozarivid/components/core/ExcelUtils.h"

namespace kestra::components::test {

// Shared between a test and the application it hands out: the flags steer the answers, and calls
// keeps the lines in the order they came. It is held by reference, so it must outlive the
// application.
struct ExcelRecord {
    std::vector<std::string> calls;
    bool refuseAdd = false;
    bool refuseOpen = false;
    std::string refusedSheetName;
    bool gone = false;
    bool refuseProperty = false;
    bool failWrite = false;
};

// Quotes tell the text '5' from the number 5. Numbers lose their fraction, so 2.75 is written as
// 2, and any other kind of value becomes "empty".
inline std::string VariantText(const TVariant& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string quoted(1, '\'');
        quoted.append(*s);
        quoted.push_back('\'');
        return quoted;
    }
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(static_cast<long long>(*d));
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return "empty";
}

inline std::string RangeText(const TExcelRange& r)
{
    return std::to_string(r.Row1) + "," + std::to_string(r.Col1) + ":" + std::to_string(r.Row2) + "," +
           std::to_string(r.Col2);
}

// A call that writes a line does so before it refuses or throws, so failed attempts show in the
// record too.
class RecordingExcel final : public IExcelApplication {
public:
    explicit RecordingExcel(ExcelRecord& record) : r_(record) {}
    bool Open(const std::string& file) override
    {
        r_.calls.push_back("Open " + file);
        return !r_.refuseOpen;
    }
    bool Add() override
    {
        r_.calls.push_back("Add");
        return !r_.refuseAdd;
    }
    bool SetSheetName(const std::string& name) override
    {
        r_.calls.push_back("Name " + name);
        return name != r_.refusedSheetName;
    }
    void SaveAs(const std::string& file) override { r_.calls.push_back("SaveAs " + file); }
    void Quit() override { r_.calls.push_back("Quit"); }
    bool GetVisible() override
    {
        // The one call that leaves no line, so asking whether the program is still there does not
        // disturb an expected list of calls.
        if (r_.gone) throw std::runtime_error("gone");
        return true;
    }
    void SetVisible(bool visible) override { r_.calls.push_back(std::string("Visible ") + (visible ? "-1" : "0")); }
    void SetApplicationProperty(const std::string& name, const TVariant& value) override
    {
        r_.calls.push_back(name + " " + VariantText(value));
        if (r_.refuseProperty) throw std::runtime_error("refused");
    }
    void InsertRows(const std::string& rangeText, int shift) override
    {
        r_.calls.push_back("Insert " + rangeText + " " + std::to_string(shift));
    }
    void SetBold(const TExcelRange& range, bool bold) override
    {
        r_.calls.push_back("Bold " + RangeText(range) + (bold ? " true" : " false"));
    }
    TVariant GetValue(int row, int col) override
    {
        r_.calls.push_back("Get " + std::to_string(row) + "," + std::to_string(col));
        // Every cell reads as the same text; only the recorded position tells the reads apart.
        return std::string("v");
    }
    void SetValue(const TExcelRange& range, const TVariantArray& values) override
    {
        // Values follow in the order of Items with no break between rows, so the block's shape
        // shows only in the range.
        std::string line = "Value " + RangeText(range) + " =";
        for (const TVariant& v : values.Items) {
            line.push_back(' ');
            line.append(VariantText(v));
        }
        r_.calls.push_back(line);
        if (r_.failWrite) throw std::runtime_error("write failed");
    }

private:
    ExcelRecord& r_;
};

inline TExcelFactory Recording(ExcelRecord& record)
{
    // Each call of the factory makes a new application writing to the same record, which must
    // outlive the factory as well.
    return [&record] { return std::make_unique<RecordingExcel>(record); };
}

}  // namespace kestra::components::test
