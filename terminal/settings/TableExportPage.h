// The "Экспорт" page of a table window: the table's three continuous
// exports (a delimited text file, a workbook sheet, a database procedure)
// and the ordered fields the procedure receives. Nothing changes until
// "Применить"; then the table takes every value at once and runs its exports.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/TableFormatPage.h"

#include <optional>
#include <string>
#include <vector>

class CTableData;

namespace kestra::ui {
class FileDialogService;
}

namespace kestra::settings {

inline constexpr int IDC_EXPORT_FILE = 1145;
inline constexpr int IDC_EXPORT_FILE_PATH = 1152;
inline constexpr int IDC_EXPORT_FILE_BROWSE = 1153;
inline constexpr int IDC_EXPORT_FILE_APPEND = 1155;
inline constexpr int IDC_EXPORT_FILE_REWRITE = 1156;
inline constexpr int IDC_EXPORT_EXCEL = 1146;
inline constexpr int IDC_EXPORT_BOOK = 1154;
inline constexpr int IDC_EXPORT_BOOK_BROWSE = 1157;
inline constexpr int IDC_EXPORT_SHEET = 1149;
inline constexpr int IDC_EXPORT_X = 1150;
inline constexpr int IDC_EXPORT_Y = 1151;
inline constexpr int IDC_EXPORT_ADO = 1353;
inline constexpr int IDC_EXPORT_CONNECT = 1331;
inline constexpr int IDC_EXPORT_USER = 1332;
inline constexpr int IDC_EXPORT_PASSWORD = 1333;
inline constexpr int IDC_EXPORT_PROC = 1334;
inline constexpr int IDC_EXPORT_FIELDS = 1167;
inline constexpr int IDC_EXPORT_OTHERS = 1576;
inline constexpr int IDC_EXPORT_ADD = 1554;
inline constexpr int IDC_EXPORT_REMOVE = 1557;
inline constexpr int IDC_EXPORT_TOP = 1030;
inline constexpr int IDC_EXPORT_UP = 1028;
inline constexpr int IDC_EXPORT_DOWN = 1029;
inline constexpr int IDC_EXPORT_BOTTOM = 1031;
inline constexpr int IDC_EXPORT_APPLY = 3;

inline constexpr int kMaxSheetName = 30;
inline constexpr char kWorkbookExtension[] = ".xlsx";

// The workbook as the page shows it: folder, book name and extension.
std::string WorkbookPath(const STableExportSettings& s);
// A chosen workbook file into the folder (ending with a separator) and the
// book name (the file name without its extension).
void TakeWorkbookPath(STableExportSettings& s, const std::string& path);
// A workbook typed into the page's edit: a path is taken as a chosen file
// is; a bare file name keeps the folder; an empty text changes nothing.
void TakeTypedWorkbook(STableExportSettings& s, const std::string& typed);

class ITableExportView {
public:
    virtual ~ITableExportView() = default;
    // Reads and checks the controls (lengths, positions); false with the
    // message shown. While the workbook export is ticked a longer sheet
    // name is cut to 30 characters, in the values and in the edit.
    virtual bool Read(STableExportSettings& values) = 0;
    virtual void Show(const STableExportSettings& values) = 0;
    virtual void ShowFields(const std::vector<FormatColumn>& exported, int selected,
                            const std::vector<FormatColumn>& others) = 0;
    virtual std::vector<int> SelectedExported() const = 0;
    virtual std::vector<int> SelectedOthers() const = 0;
    virtual int ExportedCaret() const = 0;
    virtual std::optional<std::string> ChooseTextFile(const std::string& current) = 0;
    virtual std::optional<std::string> ChooseWorkbook(const std::string& current) = 0;
};

class TableExportPresenter {
public:
    TableExportPresenter(CTableData& table, STableWindowSettings& kept, ITableExportView& view);

    void Load();
    void OnBrowseText();
    void OnBrowseWorkbook();
    void OnAdd();     // ">": to the exported fields
    void OnRemove();  // "<": back to the others
    void OnTop();
    void OnUp();
    void OnDown();
    void OnBottom();
    // "Применить"; false when a value failed its check.
    bool OnApply();

    const STableExportSettings& Values() const { return values_; }
    const std::vector<FormatColumn>& Exported() const { return exported_; }
    const std::vector<FormatColumn>& Others() const { return others_; }

private:
    void Reorder(int to, int caret);
    void ShowFields(int selected);

    CTableData& table_;
    STableWindowSettings& kept_;
    ITableExportView& view_;
    STableExportSettings values_;
    std::vector<FormatColumn> exported_;
    std::vector<FormatColumn> others_;
};

class CFormCfgTblExport : public ui::SettingsPage, private ITableExportView {
    Q_OBJECT
public:
    CFormCfgTblExport(CTableData& table, STableWindowSettings& kept, ui::FileDialogService& files,
                      QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }

private:
    bool Read(STableExportSettings& values) override;
    void Show(const STableExportSettings& values) override;
    void ShowFields(const std::vector<FormatColumn>& exported, int selected,
                    const std::vector<FormatColumn>& others) override;
    std::vector<int> SelectedExported() const override;
    std::vector<int> SelectedOthers() const override;
    int ExportedCaret() const override;
    std::optional<std::string> ChooseTextFile(const std::string& current) override;
    std::optional<std::string> ChooseWorkbook(const std::string& current) override;
    void Exchange(ui::DataExchange& dx, STableExportSettings& v);

    ui::FileDialogService& files_;
    TableExportPresenter presenter_;
};

}  // namespace kestra::settings
