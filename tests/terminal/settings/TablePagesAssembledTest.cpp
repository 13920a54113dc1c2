// The table pages of the settings window in the terminal as main puts it
// together (table windows and settings window installed), logged in to the
// trading-server double of the demo market through the command line, in a
// private program folder. The pages are opened by the table window's own
// commands and driven through their controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/settings/TableColorsPage.h"
#include "terminal/settings/TableExportPage.h"
#include "terminal/settings/TableFilterPage.h"
#include "terminal/settings/TableFormatPage.h"
#include "terminal/settings/TableSortPage.h"
#include "terminal/settings/WindowColorsPage.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/shell/LoginReady.h"
#include "tests/terminal/tables/XlsxTestFiles.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::settings {
namespace {

using tablewindows::CBrokerDoc;
constexpr int kWaitMs = 20000;

using kestra::ui::Q;

double Number(std::string text)
{
    std::erase(text, ' ');
    std::replace(text.begin(), text.end(), ',', '.');
    return text.empty() ? 0.0 : std::stod(text);
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct AssembledTablePages : ::testing::Test {
    void SetUp() override
    {
        before = std::filesystem::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(dir / "NetProfiles");
        test::WriteFile(dir / "NetProfiles/demo.netprof",
                        "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        std::filesystem::current_path(dir.path());

        // As main does it.
        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        InstallSettingsTemplate(parts);
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        settings = std::make_unique<SettingsWindows>(*app);
        settings->SetColorDialogs(&colors);
        settings->SetFontDialogs(&fonts);
        shell::LoginFlowServices loginServices;
        loginServices.netProfileEditor = settings.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        shell::WindowOpeners openers;
        openers.settings = settings.get();
        openers.tables = tables.get();
        app->SetWindowOpeners(openers);
        test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return kestra::test::LoggedInAndReady(*app); }, kWaitMs));
    }
    void TearDown() override
    {
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            app->ExitInstance();
            login.reset();
            app.reset();
            settings.reset();
        }
        std::filesystem::current_path(before);
    }

    // The securities window, open and filled.
    CBrokerDoc* OpenSecurities() { return OpenTable("SECURITIES"); }
    CBrokerDoc* OpenTable(const std::string& name)
    {
        shell::TableWindowRequest request;
        request.tableName = name;
        auto* doc = dynamic_cast<CBrokerDoc*>(tables->OpenTableWindow(request));
        if (!doc) return nullptr;
        if (!QTest::qWaitFor([&] { return Rows(doc) > 0; }, kWaitMs)) return nullptr;
        return doc;
    }
    static ui::GridModel* Model(CBrokerDoc* doc)
    {
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        return grid ? grid->GetGridModel() : nullptr;
    }
    static int Rows(CBrokerDoc* doc)
    {
        ui::GridModel* model = Model(doc);
        return model ? model->rowCount() : -1;
    }
    static std::vector<std::string> Headers(CBrokerDoc* doc)
    {
        std::vector<std::string> out;
        ui::GridModel* model = Model(doc);
        for (int c = 0; model && c < model->columnCount(); ++c)
            out.push_back(model->Header(c));
        return out;
    }
    static int ColumnOf(CBrokerDoc* doc, const std::string& caption)
    {
        // A sort column's header carries its direction: "Цена (-)".
        const std::vector<std::string> headers = Headers(doc);
        for (std::size_t c = 0; c < headers.size(); ++c)
            if (headers[c] == caption || headers[c].starts_with(caption + " (")) return static_cast<int>(c);
        return -1;
    }
    // The texts of one column in the rows the grid shows.
    static std::vector<std::string> ShownColumn(CBrokerDoc* doc, const std::string& caption)
    {
        std::vector<std::string> out;
        ui::GridModel* model = Model(doc);
        const int column = ColumnOf(doc, caption);
        ui::GridView* grid = doc->GetView()->GetGrid();
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            if (!grid->isRowHidden(r)) out.push_back(model->Cell(r, column).text);
        return out;
    }
    // The table window's command, as its menu runs it; the page it opened.
    ui::SettingsPage* RunCommand(CBrokerDoc* doc, unsigned id, int pageId)
    {
        EXPECT_TRUE(doc->OnCmdMsg(id));
        QCoreApplication::processEvents();
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        ui::SettingsPage* page = frame ? frame->Panes()->Page() : nullptr;
        EXPECT_TRUE(page && page->FormId() == pageId);
        EXPECT_EQ(CConfigSettings::SettingsObject(), doc);
        return page && page->FormId() == pageId ? page : nullptr;
    }
    static void Click(ui::SettingsPage* page, int id) { page->Control<QAbstractButton>(id)->click(); }
    // The journal's lines that hold the text.
    int JournalLinesWith(std::string_view text)
    {
        CTRowSet& rows = dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        int count = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetText(1).find(text) != std::string::npos) ++count;
        return count;
    }
    // "Применить" clicked twice on the export page of a book the export
    // leaves as it is: the journal says `told` once, and nothing else of
    // the export.
    void AppliedTwiceToldOnce(ui::SettingsPage* page, const std::string& told)
    {
        Click(page, IDC_EXPORT_APPLY);
        tables::ExcelExportQueue::Global().WaitIdle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return JournalLinesWith(told) == 1; }, kWaitMs));
        Click(page, IDC_EXPORT_APPLY);
        tables::ExcelExportQueue::Global().WaitIdle();
        QCoreApplication::processEvents();
        EXPECT_EQ(JournalLinesWith(told), 1);
        EXPECT_EQ(JournalLinesWith(W("Экспорт в Excel")), 1);
    }
    // The double changes KDRE's last price; true once the securities window
    // shows it, so that the table's rows hold it.
    bool PriceShown(int price)
    {
        group->WithMarket([&](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", price); });
        CBrokerDoc* doc = OpenSecurities();
        const std::string text =
            std::to_string(price / 100) + "." + std::to_string(price % 100 / 10) + std::to_string(price % 10);
        return doc && QTest::qWaitFor(
                          [&] {
                              const std::vector<std::string> shown = ShownColumn(doc, W("Цена"));
                              return std::find(shown.begin(), shown.end(), text) != shown.end();
                          },
                          kWaitMs);
    }
    // The securities window's workbook export, set on its "Экспорт" page as
    // a trader does: the book chosen with "...", the box ticked, the sheet's
    // name typed; applied. Returns the page, which stays open.
    ui::SettingsPage* ExportSecuritiesToBook(const std::filesystem::path& book, const std::string& sheet)
    {
        CBrokerDoc* doc = OpenSecurities();
        ui::SettingsPage* page = doc ? RunCommand(doc, tablewindows::ID_TABLE_EXPORT, page::kTableExport) : nullptr;
        if (!page) return nullptr;
        std::filesystem::create_directories(book.parent_path());
        files.Script(W(book.string()));
        Click(page, IDC_EXPORT_BOOK_BROWSE);
        Click(page, IDC_EXPORT_EXCEL);
        kestra::ui::testing::Type(*page, IDC_EXPORT_SHEET, W(sheet));
        Click(page, IDC_EXPORT_APPLY);
        tables::ExcelExportQueue::Global().WaitIdle();
        return page;
    }
    // The trader's own spreadsheet program (tests/common/workbook_tool.py):
    // what it printed.
    static std::string Spreadsheet(const std::vector<std::string>& arguments)
    {
        std::string command = "python3 '" + (test::SourceDir() / "tests/common/workbook_tool.py").string() + "'";
        for (const std::string& a : arguments)
            command += " '" + a + "'";
        return tables::test::RunAndRead(command + " 2>&1");
    }
    static void SelectListEntry(ui::SettingsPage* page, int id, const std::string& text)
    {
        auto* list = page->Control<QListWidget>(id);
        const auto found = list->findItems(Q(text), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text;
        list->setCurrentItem(found.front());
        found.front()->setSelected(true);
    }

    test::TempDir dir;
    std::filesystem::path before;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    ui::testing::FakeColorDialogService colors;
    ui::testing::FakeFontDialogService fonts;
    ui::testing::DialogScript script;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
};

TEST_F(AssembledTablePages, FormatSortAndFilterPagesChangeTheOpenTableAtOnce)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(Rows(doc), 5);
    const std::string name = W("Бумага"), price = W("Цена"), code = W("Код");
    ASSERT_GE(ColumnOf(doc, name), 0);

    // "Формат": the column leaves the grid.
    ui::SettingsPage* format = RunCommand(doc, tablewindows::ID_TABLE_FORMAT, page::kTableFormat);
    ASSERT_NE(format, nullptr);
    SelectListEntry(format, IDC_FORMAT_SHOWN, name);
    Click(format, IDC_FORMAT_HIDE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ColumnOf(doc, name) < 0; }, kWaitMs));
    EXPECT_GE(ColumnOf(doc, price), 0);

    // "Сортировка": by price, descending.
    ui::SettingsPage* sort = RunCommand(doc, tablewindows::ID_TABLE_SORT, page::kTableSort);
    ASSERT_NE(sort, nullptr);
    auto* columns = sort->Control<QComboBox>(IDC_SORT_COLUMNS);
    columns->setCurrentIndex(columns->findText(Q(price)));
    Click(sort, IDC_SORT_ADD);
    Click(sort, IDC_SORT_ASCENDING);
    const auto sortedDown = [&] {
        const std::vector<std::string> prices = ShownColumn(doc, price);
        if (prices.size() < 2) return false;
        for (std::size_t i = 1; i < prices.size(); ++i)
            if (Number(prices[i - 1]) < Number(prices[i])) return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(sortedDown, kWaitMs));

    // "Фильтр": price above 100 and one code.
    ui::SettingsPage* filter = RunCommand(doc, tablewindows::ID_TABLE_FILTER, page::kTableFilter);
    ASSERT_NE(filter, nullptr);
    Click(filter, IDC_FILTER_USE);
    SelectListEntry(filter, IDC_FILTER_FIELDS, price);
    Click(filter, IDC_FILTER_GREATER);
    filter->Control<QComboBox>(IDC_FILTER_VALUE)->setEditText("100");
    Click(filter, IDC_FILTER_APPEND);
    const auto allAbove = [&] {
        const std::vector<std::string> prices = ShownColumn(doc, price);
        return !prices.empty() &&
               std::all_of(prices.begin(), prices.end(), [](const std::string& p) { return Number(p) > 100; }) &&
               static_cast<int>(prices.size()) < Rows(doc);
    };
    ASSERT_TRUE(QTest::qWaitFor(allAbove, kWaitMs));
    const std::string chosen = ShownColumn(doc, code).back();
    Click(filter, IDC_FILTER_AND);
    SelectListEntry(filter, IDC_FILTER_FIELDS, code);
    // The value as picked from the field's values.
    auto* values = filter->Control<QComboBox>(IDC_FILTER_VALUE);
    ASSERT_GE(values->findText(Q(chosen)), 0);
    values->setCurrentIndex(values->findText(Q(chosen)));
    Click(filter, IDC_FILTER_APPEND);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownColumn(doc, code) == std::vector<std::string>{chosen}; }, kWaitMs));
    EXPECT_EQ(kestra::ui::S(filter->Control<QLabel>(IDC_FILTER_TEXT)->text()),
              W(" [Цена] > \"100\"  И  [Код] = \"") + chosen + "\" ");

    // The window saves what it shows.
    const STableWindowSettings saved = doc->CollectTableSettings();
    EXPECT_TRUE(saved.useFilter);
    EXPECT_EQ(saved.filterExprScr, kestra::ui::S(filter->Control<QLabel>(IDC_FILTER_TEXT)->text()));
    ASSERT_EQ(saved.sort.size(), 1u);
    EXPECT_FALSE(saved.sort[0].second);
    EXPECT_FALSE(std::any_of(saved.columns.begin(), saved.columns.end(),
                             [&](const SColumnLayout& c) { return c.name == "ETC_SHORTNAME" && c.shown; }));

    // "О&чистить" brings every row back.
    Click(filter, IDC_FILTER_CLEAR);
    EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<int>(ShownColumn(doc, code).size()) == Rows(doc); }, kWaitMs));
}

// A window's stored count of columns always shown beyond its visible
// columns, and a count of rows beyond the 10000 the sort page takes typed,
// show whole on their pages: the spin holds the count, and choosing another
// of the rows' modes keeps the count the window had, never held to 10000.
TEST_F(AssembledTablePages, StoredCountsBeyondWhatThePagesTakeShowAndStayWhole)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    CTableData* table = doc->GetTable();
    {
        std::lock_guard lock(table->GetRowsLock());
        ASSERT_LT(table->GetRowSet()->GetHeader().GetVisibleCount(), 40);
        table->GetRowSet()->SetFixedColumns(40);
        table->GetView().SetLimit(1, 20000);
    }
    ui::SettingsPage* format = RunCommand(doc, tablewindows::ID_TABLE_FORMAT, page::kTableFormat);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Control<QLineEdit>(IDC_FORMAT_FIXED)->text(), "40");
    EXPECT_EQ(format->Control<QSpinBox>(IDC_FORMAT_FIXED_SPIN)->value(), 40);

    ui::SettingsPage* sort = RunCommand(doc, tablewindows::ID_TABLE_SORT, page::kTableSort);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->Control<QLineEdit>(IDC_SORT_ROW_COUNT)->text(), "20000");
    Click(sort, IDC_SORT_LAST_ROWS);
    EXPECT_EQ(sort->Control<QLineEdit>(IDC_SORT_ROW_COUNT)->text(), "20000");
    std::lock_guard lock(table->GetRowsLock());
    EXPECT_EQ(table->GetView().GetMode(), 2);
    EXPECT_EQ(table->GetView().GetLimit(), 20000);
}

// A negative count of columns always shown is refused on the page, as the
// store refuses it, and the window keeps the count it had.
TEST_F(AssembledTablePages, ANegativeCountOfColumnsAlwaysShownIsRefused)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    CTableData* table = doc->GetTable();
    {
        std::lock_guard lock(table->GetRowsLock());
        table->GetRowSet()->SetFixedColumns(1);
    }
    ui::SettingsPage* format = RunCommand(doc, tablewindows::ID_TABLE_FORMAT, page::kTableFormat);
    ASSERT_NE(format, nullptr);
    const std::size_t before = script.Boxes().size();
    // Pasted whole, as "-" typed alone is not yet a number.
    auto* fixed = format->Control<QLineEdit>(IDC_FORMAT_FIXED);
    fixed->selectAll();
    fixed->insert("-3");
    ASSERT_GT(script.Boxes().size(), before);
    EXPECT_EQ(script.Boxes().back().text, W("Введите целое число от 0 до 2147483647."));
    std::lock_guard lock(table->GetRowsLock());
    EXPECT_EQ(table->GetRowSet()->GetFixedColumns(), 1);
}

// A value typed on the keyboard into the filter page's value box goes into
// the expression as typed, though the box lists values that begin with it.
TEST_F(AssembledTablePages, AFilterValueTypedAsThePrefixOfAListedOneIsAppendedAsTyped)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* filter = RunCommand(doc, tablewindows::ID_TABLE_FILTER, page::kTableFilter);
    ASSERT_NE(filter, nullptr);
    struct Case {
        const char* field;  // UTF-8
        int op;
        const char* typed;
        const char* text;  // UTF-8
    } cases[] = {
        {"Цена", IDC_FILTER_GREATER, "1", " [Цена] > \"1\" "},
        {"Бумага", IDC_FILTER_EQUAL, "Кедр", " [Бумага] = \"Кедр\" "},
        {"Бумага", IDC_FILTER_EQUAL, "кедр-энерго", " [Бумага] = \"кедр-энерго\" "},  // listed but for its case
    };
    auto* value = filter->Control<QComboBox>(IDC_FILTER_VALUE);
    for (const Case& c : cases) {
        Click(filter, IDC_FILTER_CLEAR);
        SelectListEntry(filter, IDC_FILTER_FIELDS, W(c.field));
        Click(filter, c.op);
        const QString typed = QString::fromUtf8(c.typed);
        bool listed = false;
        for (int i = 0; i < value->count(); ++i)
            listed =
                listed || (value->itemText(i).startsWith(typed, Qt::CaseInsensitive) && value->itemText(i) != typed);
        ASSERT_TRUE(listed) << c.typed;
        ASSERT_EQ(ui::test::KeyboardFocus(*value), value);
        value->lineEdit()->selectAll();
        ui::test::TypeText(typed);
        ui::test::PressKey(Qt::Key_Return);
        Click(filter, IDC_FILTER_APPEND);
        EXPECT_EQ(kestra::ui::S(filter->Control<QLabel>(IDC_FILTER_TEXT)->text()), W(c.text)) << c.typed;
    }
}

TEST_F(AssembledTablePages, ExportPageStartsTheTextAndWorkbookExportsOfTheTable)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* page = RunCommand(doc, tablewindows::ID_TABLE_EXPORT, page::kTableExport);
    ASSERT_NE(page, nullptr);
    const std::filesystem::path text = dir / "securities.txt";
    const std::filesystem::path book = dir / "books" / "quotes.xlsx";
    std::filesystem::create_directories(book.parent_path());
    files.Script(text.string());
    Click(page, IDC_EXPORT_FILE_BROWSE);
    files.Script(book.string());
    Click(page, IDC_EXPORT_BOOK_BROWSE);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_EXPORT_BOOK)->text()), book.string());
    Click(page, IDC_EXPORT_FILE);
    Click(page, IDC_EXPORT_EXCEL);
    page->Control<QLineEdit>(IDC_EXPORT_SHEET)->setText("Quotes");
    // Nothing before "Применить".
    EXPECT_FALSE(doc->GetTable()->GetExport().GetSettings().fileExport);
    Click(page, IDC_EXPORT_APPLY);
    EXPECT_TRUE(doc->GetTable()->GetExport().GetSettings().fileExport);
    EXPECT_EQ(doc->KeptSettings().exports.excelBook, "quotes");
    // One line per row, the instrument by its decoded name.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ReadAll(text).find(W("\tКедр-Энерго\t")) != std::string::npos; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(book) && std::filesystem::file_size(book) > 0; },
                                kWaitMs));
    // The exports follow the table: a filter leaves one row in the rewritten file.
    ui::SettingsPage* filter = RunCommand(doc, tablewindows::ID_TABLE_FILTER, page::kTableFilter);
    ASSERT_NE(filter, nullptr);
    Click(filter, IDC_FILTER_USE);
    SelectListEntry(filter, IDC_FILTER_FIELDS, W("Бумага"));
    filter->Control<QComboBox>(IDC_FILTER_VALUE)->setEditText(Q(W("Кедр-Энерго")));
    Click(filter, IDC_FILTER_APPEND);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadAll(text).find(W("\tГранит\t")) == std::string::npos; }, kWaitMs));
    EXPECT_NE(ReadAll(text).find(W("\tКедр-Энерго\t")), std::string::npos);
}

TEST_F(AssembledTablePages, ExportPathsAreChosenWithTheirButtonsAndCannotBeTyped)
{
    CBrokerDoc* doc = OpenSecurities();
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* page = RunCommand(doc, tablewindows::ID_TABLE_EXPORT, page::kTableExport);
    ASSERT_NE(page, nullptr);
    auto* filePath = page->Control<QLineEdit>(IDC_EXPORT_FILE_PATH);
    auto* bookPath = page->Control<QLineEdit>(IDC_EXPORT_BOOK);
    const QString fileBefore = filePath->text();
    const QString bookBefore = bookPath->text();
    // The path edits only show what "..." chose: keys typed into them change nothing.
    kestra::ui::testing::Type(*page, IDC_EXPORT_FILE_PATH, (dir / "typed.txt").string());
    kestra::ui::testing::Type(*page, IDC_EXPORT_BOOK, (dir / "typed" / "book.xlsx").string());
    EXPECT_TRUE(filePath->isReadOnly());
    EXPECT_TRUE(bookPath->isReadOnly());
    EXPECT_EQ(filePath->text(), fileBefore);
    EXPECT_EQ(bookPath->text(), bookBefore);
    const std::filesystem::path text = dir / "chosen.txt";
    files.Script(text.string());
    Click(page, IDC_EXPORT_FILE_BROWSE);
    EXPECT_EQ(kestra::ui::S(filePath->text()), text.string());
    Click(page, IDC_EXPORT_FILE);
    Click(page, IDC_EXPORT_APPLY);
    EXPECT_EQ(doc->GetTable()->GetExport().GetSettings().fileName, text.string());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(text); }, kWaitMs));
}

TEST_F(AssembledTablePages, ColourPageRecoloursTheGridAndAppliesToWindowsOfTheSameKind)
{
    CBrokerDoc* securities = OpenSecurities();
    CBrokerDoc* positions = OpenTable("MEMBERSPOSITIONS");
    ASSERT_TRUE(securities && positions);
    const std::string book = "BIDSTQBRKDRE        ";
    app->ShowTableWindow(book);
    auto* orderBook = dynamic_cast<CBrokerDoc*>(app->FindTableDocument(book));
    ASSERT_NE(orderBook, nullptr);
    const TableColors bookColors = orderBook->KeptSettings().colors;

    ui::SettingsPage* page = RunCommand(securities, tablewindows::ID_TABLE_COLORS, page::kTableColors);
    ASSERT_NE(page, nullptr);
    const ui::ColorRef chosen = ui::Rgb(12, 34, 56);
    colors.answer = chosen;
    Click(page, IDC_COLORS_BACK);
    EXPECT_EQ(securities->KeptSettings().colors[1], static_cast<std::int32_t>(chosen));
    const QColor shown = securities->GetView()->GetGrid()->palette().color(QPalette::Base);
    EXPECT_EQ(shown, QColor(12, 34, 56));

    // OK, "Применить ко всем объектам данного типа".
    script.AnswerMenu(ID_SETTINGS_APPLY_ALL);
    Click(page, IDC_COLORS_OK);
    EXPECT_EQ(positions->KeptSettings().colors[1], static_cast<std::int32_t>(chosen));
    EXPECT_EQ(positions->GetView()->GetGrid()->palette().color(QPalette::Base), QColor(12, 34, 56));
    EXPECT_EQ(orderBook->KeptSettings().colors, bookColors);

    // Cancel puts the background back and closes the settings window.
    Click(page, IDC_COLORS_CANCEL);
    EXPECT_NE(securities->KeptSettings().colors[1], static_cast<std::int32_t>(chosen));
    EXPECT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));
}

TEST_F(AssembledTablePages, FramePageRecolorsTheCaptionAndStretchesTheTable)
{
    CBrokerDoc* securities = OpenSecurities();
    ASSERT_NE(securities, nullptr);
    // The frame page has no command of its own: the tree item under the table.
    RunCommand(securities, tablewindows::ID_TABLE_FORMAT, page::kTableFormat);
    ASSERT_TRUE(CConfigSettings::FindSettingsFrame()->SelectPage(page::kWindowColors));
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kWindowColors);
    auto* frame = dynamic_cast<CDiaMDIChild*>(securities->GetFrame());
    ASSERT_NE(frame, nullptr);
    colors.answer = ui::Rgb(9, 8, 7);
    Click(page, IDC_FRAME_ACTIVE_BACK);
    EXPECT_EQ(frame->GetAppearance().activeCaption, ui::Rgb(9, 8, 7));
    page->Control<QLineEdit>(IDC_FRAME_CAPTION_HEIGHT)->setText("5");
    EXPECT_EQ(frame->GetAppearance().metrics.captionHeight, kMinCaptionHeight);
    // "Применить и закрыть" takes the stretch switch.
    Click(page, IDC_FRAME_STRETCH);
    EXPECT_FALSE(securities->fitColumns);
    script.AnswerMenu(ID_SETTINGS_APPLY_CLOSE);
    Click(page, IDC_COLORS_OK);
    EXPECT_TRUE(securities->fitColumns);
    EXPECT_TRUE(securities->CollectTableSettings().resizeTable);
    EXPECT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));
}

// How much of the grid's visible area a colour covers, as a fraction.
double Covered(CBrokerDoc* doc, const QColor& color)
{
    const QImage image = doc->GetView()->GetGrid()->viewport()->grab().toImage();
    if (image.isNull()) return 0;
    long hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += QColor(image.pixel(x, y)) == color ? 1 : 0;
    return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

// The captions are the grid's fixed cells: sized to themselves ("Выровнять
// по заголовку"), those in sight show whole in the table's font, as the
// header draws them. "column: caption" for each that does not.
std::vector<std::string> CaptionsNotShownIn(CBrokerDoc* doc, const QFont& font)
{
    EXPECT_TRUE(doc->GetView()->OnCmdMsg(tablewindows::ID_AUTOSIZE_HEADER));
    tablewindows::Drain();
    ui::GridView* grid = doc->GetView()->GetGrid();
    QHeaderView* header = grid->horizontalHeader();
    const QImage drawn = header->viewport()->grab().toImage();
    std::vector<std::string> out;
    int inSight = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (!tablewindows::SectionInSight(*header, c)) continue;
        ++inSight;
        const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
        if (tablewindows::ReadCaption(drawn, *header, c, caption, font) != tablewindows::Drawn::kWhole)
            out.push_back(std::to_string(c) + ": " + caption.toStdString());
    }
    EXPECT_GT(inSight, 0);
    return out;
}

TEST_F(AssembledTablePages, TheBackgroundChosenOnTheColourPageShowsAndComesBackAfterTheNextLogin)
{
    CBrokerDoc* securities = OpenSecurities();
    CBrokerDoc* positions = OpenTable("MEMBERSPOSITIONS");
    ASSERT_TRUE(securities && positions);
    const QColor chosen(12, 34, 56);
    EXPECT_EQ(Covered(securities, chosen), 0);

    // A bold font for the securities, through the page's "&Шрифт...".
    ui::SettingsPage* page = RunCommand(securities, tablewindows::ID_TABLE_COLORS, page::kTableColors);
    ASSERT_NE(page, nullptr);
    ui::LogFont bold;
    bold.face = "DejaVu Sans";
    bold.height = -13;
    bold.weight = 700;
    fonts.answer = bold;
    Click(page, IDC_COLORS_FONT);
    EXPECT_TRUE(securities->GetView()->GetGrid()->font().bold());
    QFont chosenFont(QStringLiteral("DejaVu Sans"));
    chosenFont.setPixelSize(13);
    chosenFont.setBold(true);
    EXPECT_EQ(CaptionsNotShownIn(securities, chosenFont), std::vector<std::string>{});

    // "&Фон": the grid shows it at once; its headers keep the table's font.
    colors.answer = ui::Rgb(12, 34, 56);
    Click(page, IDC_COLORS_BACK);
    EXPECT_GT(Covered(securities, chosen), 0.2);
    EXPECT_EQ(CaptionsNotShownIn(securities, chosenFont), std::vector<std::string>{});

    // To every table window: the other one takes the background and the font, headers and all.
    script.AnswerMenu(ID_SETTINGS_APPLY_ALL);
    Click(page, IDC_COLORS_OK);
    EXPECT_GT(Covered(positions, chosen), 0.2);
    EXPECT_EQ(CaptionsNotShownIn(positions, chosenFont), std::vector<std::string>{});
    EXPECT_EQ(CaptionsNotShownIn(securities, chosenFont), std::vector<std::string>{});

    // Log out and in: the windows come back with their background.
    script.AnswerMenu(ID_SETTINGS_APPLY_CLOSE);
    Click(page, IDC_COLORS_OK);
    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->FindTableDocument("SECURITIES") == nullptr; }, kWaitMs));
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
    CBrokerDoc* again = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            again = dynamic_cast<CBrokerDoc*>(app->FindTableDocument("SECURITIES"));
            return again && Rows(again) > 0;
        },
        kWaitMs))
        << "the securities window did not come back";
    EXPECT_EQ(again->KeptSettings().colors[1], static_cast<std::int32_t>(ui::Rgb(12, 34, 56)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Covered(again, chosen) > 0.2; }, kWaitMs));
    EXPECT_EQ(CaptionsNotShownIn(again, chosenFont), std::vector<std::string>{});
}

// A workbook the terminal wrote, saved by the trader's spreadsheet program
// with a sheet, a formula and cells beside and below the table added: all of
// them stay through the export at "Применить" and the one at the next login,
// as that program reads the book back.
TEST_F(AssembledTablePages, AWorkbookKeepsTheTradersSheetsFormulasAndCellsThroughApplyAndLogin)
{
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    ASSERT_THAT(Spreadsheet({"dump", book.string()}), ::testing::HasSubstr("\nКотировки!B2="));

    ASSERT_EQ(Spreadsheet({"trader", book.string(), "Котировки", "Мои расчёты"}), "");
    const std::string saved = test::ReadFile(book);
    Click(page, IDC_EXPORT_APPLY);
    tables::ExcelExportQueue::Global().WaitIdle();
    ASSERT_NE(test::ReadFile(book), saved) << "the export at \"Применить\" wrote nothing";
    const auto kept = [&](const std::vector<std::string>& sheets) {
        const std::string read = Spreadsheet({"dump", book.string()});
        std::vector<std::string> missing;
        for (const std::string& line : sheets)
            if (read.find(line + "\n") == std::string::npos) missing.push_back(line);
        for (const char* line : {"Котировки!AZ3=Заметка", "Котировки!AZ4:=SUM(1,2)", "Котировки!A60=Итого",
                                 "Мои расчёты!A1=Сумма", "Мои расчёты!B1:=SUM(1,2)"})
            if (read.find(std::string(line) + "\n") == std::string::npos) missing.push_back(line);
        // The table itself: its captions from B2 on, its rows below.
        if (read.find("\nКотировки!B2=") == std::string::npos || read.find("\nКотировки!B3=") == std::string::npos)
            missing.push_back("the table");
        return missing;
    };
    EXPECT_EQ(kept({"sheet Котировки", "sheet Мои расчёты"}), std::vector<std::string>{});

    // Logged out, the trader saves the book again with another sheet; the
    // login's export keeps it too.
    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->FindTableDocument("SECURITIES") == nullptr; }, kWaitMs));
    tables::ExcelExportQueue::Global().WaitIdle();
    ASSERT_EQ(Spreadsheet({"trader", book.string(), "Котировки", "После выхода"}), "");
    const std::string again = test::ReadFile(book);
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::ReadFile(book) != again; }, kWaitMs))
        << "the securities window's export did not run at the login";
    tables::ExcelExportQueue::Global().WaitIdle();
    EXPECT_EQ(kept({"sheet Котировки", "sheet Мои расчёты", "sheet После выхода"}), std::vector<std::string>{});
    EXPECT_EQ(JournalLinesWith(W("Экспорт в Excel")), 0);
}

// A workbook of the terminal's that the trader's program left unreadable
// stays byte for byte as it is; the journal says so once, however often
// the table exports.
TEST_F(AssembledTablePages, AWorkbookThatCannotBeReadIsLeftUntouchedWithOneJournalLine)
{
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Spreadsheet({"break", book.string(), "Котировки"}), "");
    const std::string broken = test::ReadFile(book);
    const std::string told =
        W("Экспорт в Excel: файл '") + W(book.string()) + W("' не удалось прочитать, он оставлен без изменений");
    AppliedTwiceToldOnce(page, told);
    EXPECT_EQ(test::ReadFile(book), broken);
}

// The trader made the book read-only: the exports leave it byte for byte as
// it is, and the journal says so once.
TEST_F(AssembledTablePages, AReadOnlyWorkbookIsLeftByteForByteWithOneJournalLine)
{
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    ASSERT_THAT(Spreadsheet({"dump", book.string()}), ::testing::HasSubstr("\nКотировки!B3="));
    std::filesystem::permissions(book, std::filesystem::perms(0444));
    const std::string kept = test::ReadFile(book);
    const auto inode = [&] {
        struct stat st {};
        return ::stat(book.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    const std::string told =
        W("Экспорт в Excel: файл '") + W(book.string()) + W("' доступен только для чтения, он оставлен без изменений");
    AppliedTwiceToldOnce(page, told);
    EXPECT_EQ(test::ReadFile(book), kept);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(std::filesystem::status(book).permissions(), std::filesystem::perms(0444));
}

// The trader keeps his book in a folder of his own and leaves a symbolic
// link where the export writes: the book gets the table where the link
// leads, and the link stays a link.
TEST_F(AssembledTablePages, AWorkbookReachedThroughALinkIsUpdatedWhereItLeadsAndStaysALink)
{
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    const std::filesystem::path target = dir / "облако" / "Книга.xlsx";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::rename(book, target);
    std::filesystem::create_symlink("../облако/Книга.xlsx", book);
    ASSERT_EQ(Spreadsheet({"trader", target.string(), "Котировки", "Мои расчёты"}), "");
    const std::string saved = test::ReadFile(target);

    Click(page, IDC_EXPORT_APPLY);
    tables::ExcelExportQueue::Global().WaitIdle();
    EXPECT_TRUE(std::filesystem::is_symlink(book));
    EXPECT_EQ(std::filesystem::read_symlink(book).string(), "../облако/Книга.xlsx");
    EXPECT_NE(test::ReadFile(target), saved) << "the export did not write where the link leads";
    const std::string read = Spreadsheet({"dump", target.string()});
    for (const char* line : {"sheet Мои расчёты\n", "\nКотировки!B2=", "\nКотировки!B3=", "\nКотировки!AZ3=Заметка\n",
                             "\nМои расчёты!B1:=SUM(1,2)\n"})
        EXPECT_THAT(read, ::testing::HasSubstr(line));
    EXPECT_EQ(JournalLinesWith(W("Экспорт в Excel")), 0);
}

// A formula of the trader's over a cell the export writes: the book the
// export leaves asks a reader to calculate it when it opens the book, and
// keeps the trader's own calculation settings.
TEST_F(AssembledTablePages, ATradersFormulaOverAnExportedCellIsSetToBeCalculatedWhenTheBookOpens)
{
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Spreadsheet({"formula", book.string(), "Мои расчёты", "Котировки!E3*10"}), "");
    ASSERT_EQ(Spreadsheet({"calc", book.string()}), "calcId=191029\n");
    const std::string saved = test::ReadFile(book);
    Click(page, IDC_EXPORT_APPLY);
    tables::ExcelExportQueue::Global().WaitIdle();
    ASSERT_NE(test::ReadFile(book), saved) << "the export at \"Применить\" wrote nothing";
    EXPECT_EQ(Spreadsheet({"calc", book.string()}), "calcId=191029\nfullCalcOnLoad=1\n");
    EXPECT_THAT(Spreadsheet({"dump", book.string()}), ::testing::HasSubstr("\nМои расчёты!A1:=Котировки!E3*10\n"));
}

// A book the trader keeps large, named in Cyrillic letters as his folder
// is: at 5 MB a second, a book of about 48 MB waits between 9 and 10
// seconds after a write, however often the table is exported meanwhile (the
// export's clock is the test's, a second a step).
TEST_F(AssembledTablePages, ALargeBookNamedInCyrillicIsWrittenAtItsPace)
{
    std::atomic<int> seconds{0};
    tables::ExcelWritePacing pacing;
    pacing.clock = [&] { return tables::ExcelWritePacing::Clock::time_point(std::chrono::seconds(seconds.load())); };
    tables::ExcelExportQueue::Global().SetPacing(pacing);
    struct Restore {
        ~Restore() { tables::ExcelExportQueue::Global().SetPacing({}); }
    } restore;
    const std::filesystem::path book = dir / "Выгрузка" / "Книга трейдера.xlsx";
    ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Spreadsheet({"large", book.string(), "Мои расчёты", "47.5"}), "");
    const auto state = [&] {
        struct stat st {};
        ::stat(book.c_str(), &st);
        return std::tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    // From the fifth second on (the small book's least wait) the trader
    // applies the export page each second; a price changes at the fifth and
    // the tenth.
    std::vector<int> written;
    auto last = state();
    for (int second = 5; second <= 15; ++second) {
        seconds = second;
        if (second % 5 == 0 && second < 15) {
            ASSERT_TRUE(PriceShown(12000 + second));
        }
        Click(page, IDC_EXPORT_APPLY);
        tables::ExcelExportQueue::Global().WaitCarriedOut();
        if (state() != last) written.push_back(second);
        last = state();
    }
    EXPECT_EQ(written, (std::vector<int>{5, 15}));
    // The trader's sheet is in the book still.
    EXPECT_GT(std::filesystem::file_size(book), 47'500'000u);
    EXPECT_EQ(JournalLinesWith(W("Экспорт в Excel")), 0);
}

// The export puts a new book in the old one's place: in a folder where the
// trader may make no file, or for a book of another user's that he may
// write, it cannot, and the journal says why once (the trader is the user
// "nobody" when the tests run as root). A book with a second name is
// written, and the journal says once that the other name keeps the old file.
TEST_F(AssembledTablePages, ABookTheExportCannotReplaceWholeIsToldWhy)
{
    const bool root = ::geteuid() == 0;
    const uid_t trader = root ? 65534 : ::geteuid();
    const struct {
        const char* what;
        int folderMode;
        uid_t owner;
        int mode;
        bool secondName;
        bool written;
        const char* told;
    } cases[] = {
        {"a folder closed to the trader", 0555, trader, 0644, false, false,
         "' не записан: в его папке нельзя создавать файлы"},
        {"another user's book", 0755, 4321, 0666, false, false,
         "' принадлежит другому пользователю или группе, их нельзя сохранить при записи, он оставлен без изменений"},
        {"a book with a second name", 0755, trader, 0644, true, true,
         "' есть другие имена (жёсткие ссылки), под ними остаётся прежнее содержимое"},
    };
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != trader && !root) {
            std::printf("another user's book needs the tests to run as root: not tried\n");
            continue;
        }
        const std::filesystem::path folder = dir / ("Выгрузка " + std::to_string(&c - cases));
        const std::filesystem::path book = folder / "Книга трейдера.xlsx";
        ui::SettingsPage* page = ExportSecuritiesToBook(book, "Котировки");
        ASSERT_NE(page, nullptr);
        if (c.secondName) std::filesystem::create_hard_link(book, folder / "копия.xlsx");
        if (root) {
            ASSERT_EQ(::chown(folder.c_str(), trader, 0), 0);
            ASSERT_EQ(::chown(book.c_str(), c.owner, c.owner == trader ? 0 : 4322), 0);
        }
        ASSERT_EQ(::chmod(book.c_str(), static_cast<mode_t>(c.mode)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(c.folderMode)), 0);
        const std::string before = test::ReadFile(book);
        const std::string told = c.secondName ? W("Экспорт в Excel: у файла '") + W(book.string()) + W(c.told)
                                              : W("Экспорт в Excel: файл '") + W(book.string()) + W(c.told);
        const int lines = JournalLinesWith(W("Экспорт в Excel"));
        // A price changes and the trader applies the page twice: the
        // journal says it once.
        ASSERT_TRUE(PriceShown(12345 + static_cast<int>(&c - cases)));
        ASSERT_EQ(root ? ::seteuid(trader) : 0, 0);
        for (int pass = 0; pass < 2; ++pass) {
            Click(page, IDC_EXPORT_APPLY);
            tables::ExcelExportQueue::Global().WaitIdle();
        }
        ASSERT_EQ(root ? ::seteuid(0) : 0, 0);
        ::chmod(folder.c_str(), 0755);
        EXPECT_TRUE(QTest::qWaitFor([&] { return JournalLinesWith(told) == 1; }, kWaitMs));
        EXPECT_EQ(JournalLinesWith(W("Экспорт в Excel")), lines + 1);
        EXPECT_EQ(test::ReadFile(book) == before, !c.written);
        if (c.secondName) {
            EXPECT_EQ(test::ReadFile(folder / "копия.xlsx"), before);
        }
        CConfigSettings::CloseSettingsWindow();
    }
}

}  // namespace
}  // namespace kestra::settings
