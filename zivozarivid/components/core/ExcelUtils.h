// The workbook unit: TExcelUtil drives one workbook program through a small
// interface (IExcelApplication) that takes the calls a table export makes:
// a workbook, its first sheet, ranges of values, bold rows, inserted rows and
// the switches that stop the program's screen updating around a bulk
// transfer. The program's own back end writes .xlsx files (NewXlsxApplication);
// tests record the calls. Rows and columns are counted from 0 here and become
// the workbook's numbers, counted from 1, on the way out.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kestra::components {

// A cell value: unassigned, a Windows-1251 text, a number or a boolean.
using TVariant = std::variant<std::monostate, std::string, double, bool>;

// A two-dimensional array of values: the first index is the row.
struct TVariantArray {
    int Rows = 0;
    int Cols = 0;
    std::vector<TVariant> Items;
    TVariant& At(int row, int col)
    {
        return Items.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols) + static_cast<std::size_t>(col));
    }
    const TVariant& At(int row, int col) const
    {
        return Items.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols) + static_cast<std::size_t>(col));
    }
};

// A block of cells in the workbook's numbers (from 1), corners included.
struct TExcelRange {
    int Row1 = 1;
    int Col1 = 1;
    int Row2 = 1;
    int Col2 = 1;
    bool operator==(const TExcelRange&) const = default;
};

inline constexpr int kExcelMaxRows = 1048576;
inline constexpr int kExcelMaxCols = 16384;
// Values of the program's switches.
inline constexpr int xlShiftDown = -4121;
inline constexpr int xlCalculationManual = -4135;
inline constexpr int xlCalculationAutomatic = -4105;

// One running workbook program with one workbook and its first sheet.
class IExcelApplication {
public:
    virtual ~IExcelApplication() = default;
    // Opens a workbook file and takes its first sheet; false when it cannot.
    virtual bool Open(const std::string& file) = 0;
    // A new workbook; its first sheet becomes the current one.
    virtual bool Add() = 0;
    // False when the program refuses the name.
    virtual bool SetSheetName(const std::string& name) = 0;
    // Throws std::runtime_error when the file cannot be written.
    virtual void SaveAs(const std::string& file) = 0;
    virtual void Quit() = 0;
    // Throws when the program is gone (the user closed it).
    virtual bool GetVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // "ScreenUpdating", "EnableEvents", "Interactive", "UserControl",
    // "Calculation"; throws when the program refuses.
    virtual void SetApplicationProperty(const std::string& name, const TVariant& value) = 0;
    // The range text names whole rows ("5:7"); shift is xlShiftDown.
    virtual void InsertRows(const std::string& rangeText, int shift) = 0;
    virtual void SetBold(const TExcelRange& range, bool bold) = 0;
    virtual TVariant GetValue(int row, int col) = 0;
    // Values row by row from the range's top left corner.
    virtual void SetValue(const TExcelRange& range, const TVariantArray& values) = 0;
};

using TExcelFactory = std::function<std::unique_ptr<IExcelApplication>()>;

// The .xlsx writer: a workbook kept in memory and written whole, through a
// temporary file renamed over the target, at SaveAs. It cannot read
// workbooks, so Open fails.
std::unique_ptr<IExcelApplication> NewXlsxApplication();

class TExcelUtil {
public:
    // Opens a workbook file; on any failure the application stays empty.
    TExcelUtil(const std::string& fileName, const TExcelFactory& factory = NewXlsxApplication);
    // A new workbook whose first sheet is named `sheetName` ("Таблица" when
    // the program refuses that name) with its data area.
    TExcelUtil(const std::string& sheetName, int originCol, int captionRow, int colCount, int rowCount,
               const TExcelFactory& factory = NewXlsxApplication);
    ~TExcelUtil();
    TExcelUtil(const TExcelUtil&) = delete;
    TExcelUtil& operator=(const TExcelUtil&) = delete;

    // The second form, or null when the program could not be started.
    static std::unique_ptr<TExcelUtil> NewExcel(const std::string& sheetName, int originCol, int captionRow,
                                                int colCount, int rowCount,
                                                const TExcelFactory& factory = NewXlsxApplication);

    bool IsEmpty() const { return !app_; }
    // True when there is no program, or it is gone (then everything is dropped).
    bool GetClosed();
    void Close();
    void SaveToFile(const std::string& fileName);
    bool GetVisible();
    void SetVisible(bool visible);

    // Inserts count whole rows at the workbook's row number r (counted from 1).
    void InsertRows(int r, int count);
    void BoldRow(int row);
    TExcelRange GetRows(int i) const { return {i + 1, 1, i + 1, kExcelMaxCols}; }
    TExcelRange GetCols(int i) const { return {1, i + 1, kExcelMaxRows, i + 1}; }
    TExcelRange GetCells(int row, int col) const { return {row + 1, col + 1, row + 1, col + 1}; }
    TExcelRange Range(int originCol, int originRow, int colCount, int rowCount) const
    {
        return {originRow + 1, originCol + 1, originRow + rowCount, originCol + colCount};
    }
    // The data block: under the caption row.
    TExcelRange Range() const { return Range(originCol_, captionRow_ + 1, colCount_, rowCount_); }
    TExcelRange GetCaptionRange() const { return Range(originCol_, captionRow_, colCount_, 1); }
    TVariant GetCellsValue(int row, int col);
    void SetCellsValue(int row, int col, const TVariant& value);

    static TVariantArray CreateDataArray(int colCount, int rowCount);
    TVariantArray CreateDataArray() const { return CreateDataArray(colCount_, rowCount_); }
    TVariantArray GetRowArray() const { return CreateDataArray(colCount_, 1); }
    TVariantArray GetCaptionArray() const { return CreateDataArray(colCount_, 1); }
    // Data row `index` (0 is the row under the captions).
    void ApplyRowArray(int index, const TVariantArray& values);
    // The whole data block in one transfer, with updating switched off around it.
    void ApplyDataArray(const TVariantArray& values);
    void ApplyDataArray(const TVariantArray& values, const TExcelRange& range);
    bool BeginUpdate();
    void EndUpdate();

    int OriginCol() const { return originCol_; }
    int CaptionRow() const { return captionRow_; }
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }

private:
    IExcelApplication& App();
    std::unique_ptr<IExcelApplication> app_;
    int originCol_ = 0;
    int captionRow_ = 0;
    int colCount_ = 0;
    int rowCount_ = 0;
};

// Stores the text in the element (row, col) of the array.
void SetDataCellValue(TVariantArray& array, int col, int row, const std::string& text);
void FreeVariant(TVariant& value);
// The index of the first element equal to the value, -1 when none.
int IntPos(std::int32_t value, const std::int32_t* items, int count);
// CheckStrFloat with the current decimal separator.
bool CheckStrFloat(const std::string& s);
char CurrentDecimalSeparator();

}  // namespace kestra::components
