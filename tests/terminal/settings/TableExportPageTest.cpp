// The "Экспорт" page over a real table: the default field lists, the
// workbook path split, nothing reaching the table before "Применить", and
// the page's own widget checks (lengths, the sheet name's cut).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/settings/TableExportPage.h"
#include "terminal/tables/CTableData.h"
#include "tests/terminal/tables/ExportTestTable.h"

namespace kestra::settings {
namespace {

namespace uit = kestra::ui::testing;

// Checks the export page at two levels: TableExportPresenter behind a fake view, and the real Qt
// form CFormCfgTblExport with its controls. In both, settings are loaded from the table, edited on
// the page, and on Apply written to the table's export and to the window's kept settings, which
// the tests compare separately. The fake view echoes back what it was shown unless `typed` is set,
// so a test states just the fields it changes. Two further tests cover how a workbook path is
// split and joined.
struct FakeExportView : ITableExportView {
    STableExportSettings shown;
    std::optional<STableExportSettings> typed;  // what Read finds; none: what was shown
    bool readOk = true;
    std::vector<FormatColumn> exported, others;
    std::vector<int> exportedSelected, othersSelected;
    int caret = -1;
    std::optional<std::string> chosen;

    bool Read(STableExportSettings& v) override
    {
        if (!readOk) return false;
        v = typed ? *typed : shown;
        return true;
    }
    void Show(const STableExportSettings& v) override { shown = v; }
    void ShowFields(const std::vector<FormatColumn>& e, int s, const std::vector<FormatColumn>& o) override
    {
        exported = e;
        others = o;
        caret = s;
        // The lists were just replaced, so old positions could point at other fields; a test has
        // to select again before each move.
        exportedSelected.clear();
        othersSelected.clear();
    }
    std::vector<int> SelectedExported() const override { return exportedSelected; }
    std::vector<int> SelectedOthers() const override { return othersSelected; }
    int ExportedCaret() const override { return caret; }
    std::optional<std::string> ChooseTextFile(const std::string&) override { return chosen; }
    std::optional<std::string> ChooseWorkbook(const std::string&) override { return chosen; }
};

std::vector<int> Indexes(const std::vector<FormatColumn>& list)
{
    std::vector<int> out;
    for (const FormatColumn& c : list)
        out.push_back(c.index);
    return out;
}

struct ExportPage : ::testing::Test {
    ExportPage()
    {
        std::lock_guard lock(table.GetRowsLock());
        tables::test::AddExportColumns(*table.GetRowSet());
    }
    CTableData table{"TEST"};
    STableWindowSettings kept;
    FakeExportView view;
    TableExportPresenter presenter{table, kept, view};
};

TEST(WorkbookPathSplit, FolderEndsWithTheSeparatorAndTheBookLosesItsExtension)
{
    STableExportSettings s;
    // The cut is at the last separator and the last dot, so "Данные.v2.xlsx" keeps ".v2", and
    // joining the parts gives the same path back.
    TakeWorkbookPath(s, W("/home/u/Книги/Данные.v2.xlsx"));
    EXPECT_EQ(s.excelDir, W("/home/u/Книги/"));
    EXPECT_EQ(s.excelBook, W("Данные.v2"));
    EXPECT_EQ(WorkbookPath(s), W("/home/u/Книги/Данные.v2.xlsx"));
    // No separator: the folder becomes "/" rather than empty.
    TakeWorkbookPath(s, "book");
    EXPECT_EQ(s.excelDir, "/");
    EXPECT_EQ(s.excelBook, "book");
}

TEST(WorkbookPathSplit, ATypedWorkbookIsTakenAsAChosenOneAndABareNameKeepsTheFolder)
{
    STableExportSettings s;
    s.excelDir = "/tmp/books/";
    s.excelBook = "old";
    TakeTypedWorkbook(s, "/data/quotes.xlsx");
    EXPECT_EQ(s.excelDir, "/data/");
    EXPECT_EQ(s.excelBook, "quotes");
    // A name without a folder replaces the book alone, and an empty text, below, changes neither
    // part.
    TakeTypedWorkbook(s, "trades.xlsx");
    EXPECT_EQ(s.excelDir, "/data/");
    EXPECT_EQ(s.excelBook, "trades");
    TakeTypedWorkbook(s, "");
    EXPECT_EQ(WorkbookPath(s), "/data/trades.xlsx");
}

TEST_F(ExportPage, ATableWithoutSettingsListsItsDefaultFields)
{
    presenter.Load();
    std::vector<int> all = Indexes(view.exported);
    for (int i : Indexes(view.others))
        all.push_back(i);
    // How the four columns are divided and ordered isn't fixed here; the sorted union shows that
    // each is in exactly one list.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(view.exported.empty());
}

TEST_F(ExportPage, MovesStayOnThePageUntilApplied)
{
    presenter.Load();
    const std::vector<int> before = table.GetExport().GetSettings().adoExportFields;
    view.exportedSelected = {0};
    presenter.OnRemove();
    ASSERT_FALSE(view.others.empty());
    // The last entry is used whatever the default split was; after the removal above the list must
    // have at least one.
    view.othersSelected = {static_cast<int>(view.others.size()) - 1};
    presenter.OnAdd();
    view.caret = static_cast<int>(view.exported.size()) - 1;
    presenter.OnTop();
    EXPECT_EQ(table.GetExport().GetSettings().adoExportFields, before);
    // Read before Apply, from the presenter, as the order that must arrive in both the table and
    // the kept settings.
    const std::vector<int> onPage = Indexes(presenter.Exported());
    STableExportSettings typed = view.shown;
    typed.fileName = "/tmp/x.txt";
    typed.adoProc = "procKestra_TEST";
    view.typed = typed;
    ASSERT_TRUE(presenter.OnApply());
    const STableExportSettings now = table.GetExport().GetSettings();
    EXPECT_EQ(now.adoExportFields, onPage);
    EXPECT_EQ(now.fileName, "/tmp/x.txt");
    EXPECT_EQ(kept.exports.adoProc, "procKestra_TEST");
    EXPECT_EQ(kept.exports.adoExportFields, onPage);
}

TEST_F(ExportPage, AFailedCheckAppliesNothing)
{
    presenter.Load();
    STableExportSettings typed = view.shown;
    typed.fileName = "/tmp/y.txt";
    view.typed = typed;
    view.readOk = false;
    EXPECT_FALSE(presenter.OnApply());
    EXPECT_NE(table.GetExport().GetSettings().fileName, "/tmp/y.txt");
}

TEST_F(ExportPage, ChosenWorkbookIsSplitIntoFolderAndBook)
{
    presenter.Load();
    view.chosen = "/data/out/prices.xlsx";
    presenter.OnBrowseWorkbook();
    EXPECT_EQ(view.shown.excelDir, "/data/out/");
    EXPECT_EQ(view.shown.excelBook, "prices");
    // No choice means the file dialog was cancelled, which leaves the earlier folder and book.
    view.chosen.reset();
    presenter.OnBrowseWorkbook();
    EXPECT_EQ(view.shown.excelBook, "prices");
}

struct ExportPageWidget : ExportPage {
    void Open()
    {
        // Builds a new page over the same table and kept settings, dropping an earlier one, so a
        // second call shows what was stored.
        page = std::make_unique<CFormCfgTblExport>(table, kept, files);
        page->OnInitialUpdate();
    }
    void Type(int id, const std::string& text) { page->Control<QLineEdit>(id)->setText(QString::fromStdString(text)); }
    uit::FakeFileDialogService files;
    uit::DialogScript script;
    // Declared last, so that it is destroyed before the file service and the script.
    std::unique_ptr<CFormCfgTblExport> page;
};

// A sheet name longer than a workbook's sheet takes is never cut into
// another name: while the workbook export is ticked it is named and nothing
// is applied; a stored one shows whole.
TEST_F(ExportPageWidget, ASheetNameTooLongIsNamedWhileTheWorkbookExportIsTicked)
{
    Open();
    const std::string forty(40, 'S');
    Type(IDC_EXPORT_SHEET, forty);
    page->Control<QPushButton>(IDC_EXPORT_APPLY)->click();
    // The workbook export is off, so the 40-character name is stored without complaint.
    EXPECT_EQ(kept.exports.excelSheet, forty);
    EXPECT_TRUE(script.Boxes().empty());
    page->Control<QCheckBox>(IDC_EXPORT_EXCEL)->setChecked(true);
    page->Control<QPushButton>(IDC_EXPORT_APPLY)->click();
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите не более 30 символов."));
    // Unchanged since the first Apply; the refused one altered neither the name nor, below, the
    // export flag.
    EXPECT_EQ(kept.exports.excelSheet, forty);
    EXPECT_FALSE(kept.exports.excelExport) << "nothing applied";
    EXPECT_EQ(page->Control<QLineEdit>(IDC_EXPORT_SHEET)->text().toStdString(), forty);
    // Exactly 30 is the longest name accepted; the box ticked earlier is still ticked, so this
    // Apply stores the flag as well.
    Type(IDC_EXPORT_SHEET, std::string(30, 'S'));
    page->Control<QPushButton>(IDC_EXPORT_APPLY)->click();
    EXPECT_EQ(kept.exports.excelSheet, std::string(30, 'S'));
    EXPECT_TRUE(kept.exports.excelExport);

    // Stored with the export on, it shows whole.
    STableExportSettings stored = table.GetExport().GetSettings();
    stored.excelExport = true;
    stored.excelSheet = forty;
    // Goes round the page's check, straight to the table. `kept` still holds the 30-character
    // name, so the 40 seen after reopening shows that the page loads from the table.
    table.GetExport().ApplySettings(stored);
    Open();
    EXPECT_EQ(page->Control<QLineEdit>(IDC_EXPORT_SHEET)->text().toStdString(), forty);
}

TEST_F(ExportPageWidget, AUserNameTooLongIsRefusedAndNothingChanges)
{
    Open();
    // One over the limit: 51 characters are refused and 50, below, are taken.
    Type(IDC_EXPORT_USER, std::string(51, 'u'));
    page->Control<QPushButton>(IDC_EXPORT_APPLY)->click();
    EXPECT_TRUE(kept.exports.adoUser.empty());
    EXPECT_TRUE(table.GetExport().GetSettings().adoUser.empty());
    Type(IDC_EXPORT_USER, std::string(50, 'u'));
    page->Control<QPushButton>(IDC_EXPORT_APPLY)->click();
    EXPECT_EQ(kept.exports.adoUser, std::string(50, 'u'));
}

}  // namespace
}  // namespace kestra::settings
