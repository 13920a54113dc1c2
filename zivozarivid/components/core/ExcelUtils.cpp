/*
 * Exports tables to a workbook through an interface modelled on a spreadsheet program. TExcelUtil
 * gets an application object from a factory, translates table positions into sheet ranges and
 * passes the work on; it drops the object once that fails to start or answer, after which calls
 * that need it throw. The implementation given here keeps values and bold marks in memory and
 * produces the .xlsx file in one go when SaveAs is called. A workbook must be added before it is
 * filled, and saved before the utility object is closed or destroyed.
 */
#include "zivozarivid/components/core/ExcelUtils.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "zivozarivid/components/core/NumberText.h"

namespace kestra::components {

namespace {

// Rows and columns are counted from 1 here, as in the ranges it receives, and shifted to the
// library's count from 0 only in Write. An empty cell has no entry in cells_.
class XlsxApplication final : public IExcelApplication {
public:
    // Existing files are not read, so a TExcelUtil built from a file name on this application ends
    // up without one.
    bool Open(const std::string&) override { return false; }

    // Starts over: values and bold marks of an earlier workbook are discarded.
    bool Add() override
    {
        open_ = true;
        cells_.clear();
        boldRows_.clear();
        boldCells_.clear();
        sheetName_ = "Sheet1";
        return true;
    }

    bool SetSheetName(const std::string& name) override
    {
        // A refused name leaves the current one in place, and the caller learns of it from the
        // result.
        if (!open_ || !IsValidSheetName(name)) return false;
        sheetName_ = name;
        return true;
    }

    void SaveAs(const std::string& file) override
    {
        if (!open_) throw std::runtime_error("no workbook");
        const std::filesystem::path target = platform::FilePath(file);
        // The file is written next to the target and then renamed over it, so a failed write
        // leaves an earlier target file untouched. Being in the same directory also spares the
        // rename from crossing file systems.
        std::filesystem::path temporary = target;
        temporary += ".tmp";
        std::error_code ec;
        if (!Write(temporary)) {
            // The error code is there to keep remove from throwing its own exception in place of
            // the one below.
            std::filesystem::remove(temporary, ec);
            throw std::runtime_error("cannot write " + file);
        }
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            throw std::runtime_error("cannot write " + file);
        }
    }

    void Quit() override
    {
        open_ = false;
        cells_.clear();
    }

    bool GetVisible() override { return visible_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    // A file has no screen, events or calculation to switch.
    void SetApplicationProperty(const std::string&, const TVariant&) override {}

    // Takes whole rows as text: "3:4" inserts two rows, so row 3 becomes row 5 while row 2 stays.
    // The inserted rows are empty and not bold.
    void InsertRows(const std::string& rangeText, int shift) override
    {
        int first = 0, last = 0;
        if (shift != xlShiftDown || std::sscanf(rangeText.c_str(), "%d:%d", &first, &last) != 2 || first < 1 ||
            last < first)
            throw std::runtime_error("bad range " + rangeText);
        const int n = last - first + 1;
        // The containers are rebuilt because keys of a map or set cannot be changed in place.
        std::map<std::pair<int, int>, TVariant> moved;
        for (auto& [at, v] : cells_)
            moved[{at.first >= first ? at.first + n : at.first, at.second}] = std::move(v);
        cells_ = std::move(moved);
        std::set<int> rows;
        for (int r : boldRows_)
            rows.insert(r >= first ? r + n : r);
        boldRows_ = std::move(rows);
        std::set<std::pair<int, int>> cells;
        for (auto [r, c] : boldCells_)
            cells.insert({r >= first ? r + n : r, c});
        boldCells_ = std::move(cells);
    }

    void SetBold(const TExcelRange& range, bool bold) override
    {
        Check(range);
        // A range over the full width is stored as row numbers, which saves an entry for each of
        // its columns and lets Write format the row itself, including cells without a value.
        if (range.Col1 == 1 && range.Col2 == kExcelMaxCols) {
            // The casts to void give both branches one type, as insert and erase return different
            // ones.
            for (int r = range.Row1; r <= range.Row2; ++r)
                bold ? (void)boldRows_.insert(r) : (void)boldRows_.erase(r);
            return;
        }
        for (int r = range.Row1; r <= range.Row2; ++r)
            for (int c = range.Col1; c <= range.Col2; ++c)
                bold ? (void)boldCells_.insert({r, c}) : (void)boldCells_.erase({r, c});
    }

    TVariant GetValue(int row, int col) override
    {
        const auto it = cells_.find({row, col});
        return it == cells_.end() ? TVariant{} : it->second;
    }

    void SetValue(const TExcelRange& range, const TVariantArray& values) override
    {
        Check(range);
        // Writes the overlap of array and range. Two rows of values for a range of one row store
        // the first row only, and cells of the range beyond the array keep what they had.
        for (int r = 0; r < values.Rows && range.Row1 + r <= range.Row2; ++r)
            for (int c = 0; c < values.Cols && range.Col1 + c <= range.Col2; ++c) {
                const TVariant& v = values.At(r, c);
                // An empty value removes the entry, so it clears a cell that was filled before.
                if (std::holds_alternative<std::monostate>(v))
                    cells_.erase({range.Row1 + r, range.Col1 + c});
                else
                    cells_[{range.Row1 + r, range.Col1 + c}] = v;
            }
    }

private:
    static bool IsValidSheetName(const std::string& name)
    {
        // These are Excel's limits on sheet names. The text is Windows-1251 with one byte per
        // character, so size() counts characters; the test for empty must come first because front
        // and back need one.
        if (name.empty() || name.size() > 31 || name.front() == '\'' || name.back() == '\'') return false;
        return name.find_first_of("[]:*?/\\") == std::string::npos;
    }

    void Check(const TExcelRange& r) const
    {
        // Also refuses work when no workbook has been added or after Quit.
        if (!open_ || r.Row1 < 1 || r.Col1 < 1 || r.Row2 < r.Row1 || r.Col2 < r.Col1 || r.Row2 > kExcelMaxRows ||
            r.Col2 > kExcelMaxCols)
            throw std::runtime_error("bad range");
    }

    bool Write(const std::filesystem::path& file) const
    {
        lxw_workbook* book = workbook_new(file.c_str());
        if (!book) return false;
        lxw_worksheet* sheet = workbook_add_worksheet(book, cp1251::ToUtf8(sheetName_).c_str());
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        bool ok = sheet != nullptr;
        // After a failure the remaining steps are skipped but control still reaches
        // workbook_close, which writes the file and frees the library's memory.
        for (int r : boldRows_)
            if (ok) ok = worksheet_set_row(sheet, static_cast<lxw_row_t>(r - 1), LXW_DEF_ROW_HEIGHT, bold) == 0;
        for (const auto& [at, v] : cells_) {
            if (!ok) break;
            const auto row = static_cast<lxw_row_t>(at.first - 1);
            const auto col = static_cast<lxw_col_t>(at.second - 1);
            lxw_format* format = boldRows_.count(at.first) || boldCells_.count(at) ? bold : nullptr;
            // Stays at no error for a value that is none of the three kinds below; such a cell is
            // passed over without failing the file.
            lxw_error rc = LXW_NO_ERROR;
            if (const auto* s = std::get_if<std::string>(&v))
                rc = worksheet_write_string(sheet, row, col, cp1251::ToUtf8(*s).c_str(), format);
            else if (const auto* d = std::get_if<double>(&v))
                rc = worksheet_write_number(sheet, row, col, *d, format);
            else if (const auto* b = std::get_if<bool>(&v))
                rc = worksheet_write_boolean(sheet, row, col, *b ? 1 : 0, format);
            ok = rc == LXW_NO_ERROR;
        }
        const lxw_error closed = workbook_close(book);
        // Closing is where the file is really written, so its result counts as much as those of
        // the cells.
        return ok && closed == LXW_NO_ERROR;
    }

    bool open_ = false;
    bool visible_ = false;
    std::string sheetName_;
    std::map<std::pair<int, int>, TVariant> cells_;
    std::set<int> boldRows_;
    std::set<std::pair<int, int>> boldCells_;
};

}  // namespace

std::unique_ptr<IExcelApplication> NewXlsxApplication() { return std::make_unique<XlsxApplication>(); }

TExcelUtil::TExcelUtil(const std::string& fileName, const TExcelFactory& factory)
{
    try {
        app_ = factory();
        // A failed start leaves app_ null instead of throwing; the object then counts as closed
        // and App throws.
        if (app_ && !app_->Open(fileName)) app_.reset();
    } catch (const std::exception&) {
        app_.reset();
    }
}

TExcelUtil::TExcelUtil(const std::string& sheetName, int originCol, int captionRow, int colCount, int rowCount,
                       const TExcelFactory& factory)
{
    try {
        app_ = factory();
        if (!app_ || !app_->Add()) {
            app_.reset();
            return;
        }
        // Falls back to a fixed name when the wanted one is refused, so an unusual title does not
        // stop the export.
        if (!app_->SetSheetName(sheetName)) app_->SetSheetName(W("Таблица"));
        originCol_ = originCol;
        captionRow_ = captionRow;
        colCount_ = colCount;
        rowCount_ = rowCount;
    } catch (const std::exception&) {
        app_.reset();
    }
}

// Does not save: what was not passed to SaveToFile before is given up with the application.
TExcelUtil::~TExcelUtil()
{
    if (!GetClosed()) Close();
}

std::unique_ptr<TExcelUtil> TExcelUtil::NewExcel(const std::string& sheetName, int originCol, int captionRow,
                                                 int colCount, int rowCount, const TExcelFactory& factory)
{
    auto excel = std::make_unique<TExcelUtil>(sheetName, originCol, captionRow, colCount, rowCount, factory);
    // Callers have a single null test in place of an object without an application.
    if (excel->IsEmpty()) return nullptr;
    return excel;
}

IExcelApplication& TExcelUtil::App()
{
    if (!app_) throw std::runtime_error("the workbook program is not running");
    return *app_;
}

bool TExcelUtil::GetClosed()
{
    if (!app_) return true;
    try {
        // The answer is of no interest; the call is a probe. An application that has gone away
        // throws, and app_ is then dropped so that later calls do not reach it.
        app_->GetVisible();
        return false;
    } catch (const std::exception&) {
        app_.reset();
        return true;
    }
}

void TExcelUtil::Close()
{
    if (!app_) return;
    try {
        // A failure to quit is ignored because the object is released next in either case, and the
        // destructor must not throw.
        app_->Quit();
    } catch (const std::exception&) {
    }
    app_.reset();
}

void TExcelUtil::SaveToFile(const std::string& fileName) { App().SaveAs(fileName); }
bool TExcelUtil::GetVisible() { return App().GetVisible(); }
void TExcelUtil::SetVisible(bool visible) { App().SetVisible(visible); }

void TExcelUtil::InsertRows(int r, int count)
{
    // Nothing to insert returns before App, so it does not throw even without an application. The
    // row goes out as given, counted from 1: r = 5 and count = 2 give "5:6".
    if (count <= 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", r, r + count - 1);
    App().InsertRows(text, xlShiftDown);
}

void TExcelUtil::BoldRow(int row) { App().SetBold(GetRows(row), true); }

// Takes positions counted from 0, so (0, 0) reads the cell in row 1, column 1.
TVariant TExcelUtil::GetCellsValue(int row, int col) { return App().GetValue(row + 1, col + 1); }

void TExcelUtil::SetCellsValue(int row, int col, const TVariant& value)
{
    // The application accepts values only as an array, so a single one is wrapped in a 1 by 1
    // array.
    TVariantArray one = CreateDataArray(1, 1);
    one.At(0, 0) = value;
    App().SetValue(GetCells(row, col), one);
}

// The column count comes first here, whereas At takes the row first. Negative counts become 0, and
// the product is formed in size_t so that large tables do not overflow an int.
TVariantArray TExcelUtil::CreateDataArray(int colCount, int rowCount)
{
    TVariantArray a;
    a.Rows = std::max(rowCount, 0);
    a.Cols = std::max(colCount, 0);
    a.Items.resize(static_cast<std::size_t>(a.Rows) * static_cast<std::size_t>(a.Cols));
    return a;
}

void TExcelUtil::ApplyRowArray(int index, const TVariantArray& values)
{
    // The caption row and index count from 0 and the sheet from 1, and data starts under the
    // caption: with captionRow_ = 0, index 0 lands in sheet row 2.
    const int row = captionRow_ + index + 2;
    App().SetValue({row, originCol_ + 1, row, originCol_ + colCount_}, values);
}

void TExcelUtil::ApplyDataArray(const TVariantArray& values) { ApplyDataArray(values, Range()); }

void TExcelUtil::ApplyDataArray(const TVariantArray& values, const TExcelRange& range)
{
    // Nothing is written, and no exception raised, when the application cannot be prepared.
    if (!BeginUpdate()) return;
    try {
        App().SetValue(range, values);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TExcelUtil::BeginUpdate()
{
    try {
        IExcelApplication& app = App();
        // Switches off what would make a large transfer slow or let the user interfere; an
        // application without these settings may ignore them, as the one above does.
        app.SetApplicationProperty("ScreenUpdating", false);
        app.SetApplicationProperty("EnableEvents", false);
        app.SetApplicationProperty("Interactive", false);
        app.SetApplicationProperty("UserControl", false);
        app.SetApplicationProperty("Calculation", static_cast<double>(xlCalculationManual));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TExcelUtil::EndUpdate()
{
    // Must not throw, since it also runs while ApplyDataArray handles an exception.
    if (!app_) return;
    const std::pair<const char*, TVariant> steps[] = {
        {"EnableEvents", true},   {"Interactive", true},
        {"UserControl", true},    {"Calculation", static_cast<double>(xlCalculationAutomatic)},
        {"ScreenUpdating", true},
    };
    for (const auto& [name, value] : steps) {
        // Each step has its own try, so one refused setting does not keep the others switched off.
        // Screen updating comes last, after calculation is automatic again.
        try {
            app_->SetApplicationProperty(name, value);
        } catch (const std::exception&) {
        }
    }
}

// Column comes before row in the parameters but after it in At.
void SetDataCellValue(TVariantArray& array, int col, int row, const std::string& text) { array.At(row, col) = text; }

void FreeVariant(TVariant& value) { value = std::monostate{}; }

int IntPos(std::int32_t value, const std::int32_t* items, int count)
{
    // Gives the lowest index when the value occurs more than once; a count of 0 or less gives -1
    // without touching items.
    for (int i = 0; i < count; ++i)
        if (items[i] == value) return i;
    return -1;
}

char CurrentDecimalSeparator()
{
    const std::lconv* lc = std::localeconv();
    // Uses the first byte of the C locale's separator, and a point when the locale supplies none.
    // The result follows setlocale, so the same text may pass CheckStrFloat under one locale and
    // fail under another.
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

bool CheckStrFloat(const std::string& s) { return CheckStrFloat(std::string_view(s), CurrentDecimalSeparator()); }

}  // namespace kestra::components
