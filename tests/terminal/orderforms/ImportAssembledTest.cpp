// An order file imported through the pocket's own menu ("Загрузить из
// файла...") with the order window open, on the terminal as main puts it
// together against the trading-server double: the pocket list takes each
// imported order once and is never listed anew; a long file is read while
// the terminal goes on (its prices come in and are shown), with a progress
// bar, and "Отмена" stops it keeping what was imported. A file another
// program still writes is read to the size it had when the import began,
// and its last line, when unfinished, never gives an order. A
// pocket of 55,000 orders, as such imports leave it: the order window opens
// on it (by F2, again after each order, or at an import's first order)
// reading the entries on screen only, while the prices go on coming in and
// being shown.
#include <QAbstractItemModel>
#include <QProgressBar>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/FilePath.h"
#include "terminal/orders/OrderFileReader.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

const std::string kKedr = W("Кедр-Энерго");

class ImportOnDouble : public OrdersOnDouble {
protected:
    // What the pocket list's model went through: rows inserted (and in how
    // many insertions), rows removed, resets.
    struct ListChanges {
        int insertions = 0;
        int inserted = 0;
        int removed = 0;
        int resets = 0;
    };
    void Watch(ui::SourceListView& grid)
    {
        QAbstractItemModel* model = grid.model();
        ListChanges* counts = &changes;
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &grid, [counts](const QModelIndex&, int f, int l) {
            ++counts->insertions;
            counts->inserted += l - f + 1;
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &grid,
                         [counts](const QModelIndex&, int f, int l) { counts->removed += l - f + 1; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &grid, [counts] { ++counts->resets; });
    }
    // Line n of an order file: a limit buy of KDRE on even lines, on odd
    // ones a line refused for an unknown instrument, a lot count too long
    // for its field or a price with a third decimal.
    std::string Line(int n)
    {
        if (price.empty()) price = PriceText(Last("KDRE"));
        const std::string head = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=";
        const std::string tail = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L";
        if (n % 2 == 0) return head + price + ";QUANTITY=" + std::to_string(n % 9 + 1) + tail;
        if (n % 6 == 1)
            return "CLASSCODE=TQBR;SECCODE=NONE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + price + ";QUANTITY=1" + tail;
        if (n % 6 == 3) return head + price + ";QUANTITY=12345678901" + tail;
        return head + price + "5;QUANTITY=1" + tail;
    }
    std::string Refusal(int n)
    {
        if (n % 6 == 1) return W("Инструмент 'NONE' неизвестен (сектор рынка 'TQBR')");
        if (n % 6 == 3) return W("Значение \"12345678901\" не помещается в поле \"Количество\" (10 знаков)");
        return W("Недопустимое значение \"" + price + "5\" в поле \"Цена\"");
    }
    std::filesystem::path OrderFile(int lines)
    {
        std::string bytes;
        for (int n = 0; n < lines; ++n)
            bytes += Line(n) + "\r\n";
        const auto file = dir / "orders.txt";
        kestra::test::WriteFile(file, bytes);
        return file;
    }
    int Column(std::string_view table, std::string_view caption)
    {
        ui::GridModel* model = Model(table);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) return c;
        return -1;
    }
    // The KDRE row's cell of a column of the instruments' window.
    std::string KdreCell(int column)
    {
        ui::GridModel* model = Model("SECURITIES");
        const int code = Column("SECURITIES", W("Бумага"));
        for (int r = 0; model && r < model->rowCount(); ++r)
            if (model->Cell(r, code).text == kKedr) return model->Cell(r, column).text;
        return {};
    }

    // The pocket holds `entries` limit buys of KDRE, entry n commented
    // "L" and n in seven digits.
    void FillPocket(int entries)
    {
        orders::COrderData order(orders->Services());
        std::string error;
        {
            const tables::ReferenceReading reading = orders->Services().HoldReferenceSets(true);
            ASSERT_TRUE(order.ImportLine(Line(0) + ";COMMENT=L0000000", error)) << error;
        }
        std::string text;
        order.SaveToString(text);
        const std::size_t comment = text.find("L0000000");
        ASSERT_NE(comment, std::string::npos) << text;
        Store().ClearOrderQueue();
        for (int n = 0; n < entries; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "L%07d", n);
            text.replace(comment, 8, name);
            Store().AddPocketText(text);
        }
    }
    // The rows the pocket list shows on screen.
    static int RowsOnScreen(const ui::SourceListView& grid)
    {
        const int top = grid.indexAt(QPoint(1, 1)).row();
        const QModelIndex bottom = grid.indexAt(QPoint(1, grid.viewport()->height() - 1));
        return (bottom.isValid() ? bottom.row() : grid.RowCount() - 1) - top + 1;
    }
    // The KDRE price shown in the instruments' window: its column, found
    // once the window shows the row.
    int PriceColumn()
    {
        app->ShowTableWindow("SECURITIES");
        int column = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (column = Column("SECURITIES", W("Цена"))) >= 0 && !KdreCell(column).empty(); }, kWaitMs));
        return column;
    }

    std::string price;
    // Kept by the fixture: the list may change again as the window goes.
    ListChanges changes;
};

// 400 lines, half refused, into a pocket of three: the list reads the 200
// orders once, a slice of lines at a time, and is never listed anew; the
// refused lines keep their numbers and reasons.
TEST_F(ImportOnDouble, ThePocketListTakesEachImportedOrderOnce)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    COrderPortfolioView& pocket = *window->GetPocketView();
    for (int n = 0; n < 3; ++n) {
        orders::COrderData order(orders->Services());
        std::string error;
        {
            const tables::ReferenceReading reading = orders->Services().HoldReferenceSets(true);
            ASSERT_TRUE(order.ImportLine(Line(0), error)) << error;
        }
        ASSERT_TRUE(orders::PutToPocket(order, orders->Sender()));
    }
    ASSERT_EQ(pocket.Grid().RowCount(), 3);
    Watch(pocket.Grid());

    files.Script(platform::PathText(OrderFile(400)));
    Imported shown;
    script.AnswerMenu(ID_POCKET_IMPORT);
    script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) { ReadImportResult(d, shown); });
    pocket.TrackMenu(QPoint(10, 10));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();

    EXPECT_EQ(shown.result, QString::fromUtf8("Импортировано 200 заявок."));
    ASSERT_EQ(shown.refused.size(), 200u);
    for (int n : {1, 3, 5, 397, 399}) {
        const std::vector<std::string>& row = shown.refused[static_cast<std::size_t>(n / 2)];
        EXPECT_EQ(row, (std::vector<std::string>{std::to_string(n + 1), Refusal(n), Line(n)})) << n;
    }
    EXPECT_EQ(Store().PocketSize(), 203u);
    ASSERT_EQ(pocket.Grid().RowCount(), 203);
    EXPECT_EQ(changes.removed, 0) << "the list was listed anew";
    EXPECT_EQ(changes.resets, 0) << "the list was listed anew";
    EXPECT_EQ(changes.inserted, 200);
    EXPECT_LT(changes.insertions, 200) << "the list took the orders one by one";
    // The rows are the file's orders, in its order.
    EXPECT_TRUE(pocket.Grid().Text(3, 1).ends_with(W("Объем 1"))) << pocket.Grid().Text(3, 1);
    EXPECT_TRUE(pocket.Grid().Text(202, 1).ends_with(W("Объем 3"))) << pocket.Grid().Text(202, 1);
}

// A file too long to read at once: meanwhile the progress bar moves, a
// price the double changes is shown in the instruments' window and the
// pocket list grows; "Отмена" stops the import, the orders read so far
// stay, no further line is read, and the result says how far it got.
TEST_F(ImportOnDouble, TheTraderStopsALongImportWhileItsPricesComeIn)
{
    app->ShowTableWindow("SECURITIES");
    int last = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (last = Column("SECURITIES", W("Цена"))) >= 0 && !KdreCell(last).empty(); }, kWaitMs));
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    COrderPortfolioView& pocket = *window->GetPocketView();
    Watch(pocket.Grid());
    constexpr int kLines = 200000;

    files.Script(platform::PathText(OrderFile(kLines)));
    int imported = -1, read = -1;
    std::size_t refused = 0;
    QString result;
    script.AnswerMenu(ID_POCKET_IMPORT);
    script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) {
        auto& dialog = static_cast<CDlgImportOrdRes&>(d);
        auto* progress = d.Control<QProgressBar>(IDC_IMPORT_PROGRESS);
        auto* ok = d.Control<QPushButton>(ui::IDOK);
        auto* cancel = d.Control<QPushButton>(ui::IDCANCEL);
        ASSERT_NE(progress, nullptr);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0; }, kWaitMs));
        EXPECT_TRUE(progress->isVisible());
        EXPECT_TRUE(cancel->isVisible() && cancel->isEnabled());
        EXPECT_FALSE(ok->isEnabled()) << "OK waits for the end of the import";
        EXPECT_EQ(d.Control<QLabel>(IDC_IMPORT_RESULT)->text(), QString::fromUtf8("..."));

        const std::string was = KdreCell(last);
        group->WithMarket([](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", 17777); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return KdreCell(last) == "177.77"; }, kWaitMs)) << was;
        ASSERT_TRUE(dialog.Importing()) << "the price came only after the import";
        EXPECT_GT(progress->value(), 0);
        EXPECT_LT(progress->value(), progress->maximum());
        EXPECT_GT(pocket.Grid().RowCount(), 0) << "the list shows the orders as they come";

        ui::testing::Click(d, ui::IDCANCEL);
        EXPECT_FALSE(dialog.Importing());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_FALSE(progress->isVisible());
        imported = dialog.Imported();
        result = d.Control<QLabel>(IDC_IMPORT_RESULT)->text();
        refused = static_cast<std::size_t>(d.Control<ui::ListView>(IDC_IMPORT_REFUSED)->RowCount());
        const std::size_t pocketNow = Store().PocketSize();
        // What the program does next reads no line of the file.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(Store().PocketSize(), pocketNow);
        EXPECT_EQ(static_cast<std::size_t>(d.Control<ui::ListView>(IDC_IMPORT_REFUSED)->RowCount()), refused);
        ui::testing::Click(d, ui::IDOK);
    });
    pocket.TrackMenu(QPoint(10, 10));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();

    ASSERT_GT(imported, 0);
    const QString stopped =
        QString::fromUtf8("Импортировано %1 заявок. Импорт прерван, прочитано строк: ").arg(imported);
    ASSERT_TRUE(result.startsWith(stopped)) << result.toStdString();
    read = result.mid(stopped.size()).chopped(1).toInt();
    EXPECT_LT(read, kLines);
    EXPECT_EQ(read, imported + static_cast<int>(refused)) << "each line read is imported or refused";
    EXPECT_EQ(static_cast<int>(Store().PocketSize()), imported);
    EXPECT_EQ(pocket.Grid().RowCount(), imported);
    EXPECT_EQ(changes.removed + changes.resets, 0);
}

// The order window opened on a pocket of 55,000 orders, the market moving
// meanwhile: by F2, and by F2 again once it has closed (as it does after
// each order with "AutoCloseOrder"), or at an import's first order with the
// window closed. The price the double changes as the window opens is shown;
// the pocket list shows all the entries, having read only those on screen
// (each read when its row comes on screen); scrolled to its end it shows
// the last ones, and the next price is shown too.
TEST_F(ImportOnDouble, TheOrderWindowOpensOnALargePocketWhilePricesComeIn)
{
    constexpr int kEntries = 55000;
    app->GetMainFrame()->resize(1600, 1000);
    const int last = PriceColumn();
    ASSERT_GE(last, 0);
    struct Way {
        const char* what;
        bool byImport;
    };
    const std::int64_t prices[] = {17701, 17702, 17703, 17704, 17705, 17706};
    std::size_t tick = 0;
    const auto nextPrice = [&] {
        const std::int64_t next = prices[tick++];
        group->WithMarket([next](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", next); });
        return PriceText(next);
    };
    for (const Way way : {Way{"F2", false}, Way{"F2 once more", false}, Way{"an import's first order", true}}) {
        SCOPED_TRACE(way.what);
        if (COrderFrame* open = orders->Window().Window()) open->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
        FillPocket(kEntries);

        const std::string moved = nextPrice();
        int rows = kEntries;
        if (way.byImport) {
            const Imported imported = Import("two.txt", Line(0) + "\r\n" + Line(2) + "\r\n");
            EXPECT_EQ(imported.result, QString::fromUtf8("Импортировано 2 заявок."));
            rows += 2;
        } else {
            ASSERT_NE(NewOrder(), nullptr);
        }
        COrderFrame* window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return KdreCell(last) == moved; }, kWaitMs)) << KdreCell(last);

        COrderPortfolioView& pocket = *window->GetPocketView();
        ui::SourceListView& grid = pocket.Grid();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.isVisible() && pocket.List().EntriesRead() > 0; }, kWaitMs));
        ASSERT_EQ(grid.RowCount(), rows);
        const int shown = RowsOnScreen(grid);
        ASSERT_GT(shown, 1);
        // The rows on screen, and the first row, whose height every row takes.
        EXPECT_LE(pocket.List().EntriesRead(), static_cast<std::size_t>(shown + 1));
        EXPECT_EQ(grid.Text(0, 3), "L0000000");

        grid.scrollToBottom();
        const std::string then = nextPrice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return KdreCell(last) == then; }, kWaitMs)) << KdreCell(last);
        EXPECT_LE(pocket.List().EntriesRead(), static_cast<std::size_t>(shown + 1 + RowsOnScreen(grid)));
        EXPECT_EQ(grid.Text(kEntries - 1, 3), "L0054999");
        EXPECT_EQ(grid.RowData(rows - 1), rows - 1);
    }

    // The trader deletes the first entry and the last he saw, then takes
    // the new first one back into the form: the pocket loses those three and
    // keeps every other entry as it was, where it was.
    COrderFrame* window = orders->Window().Window();
    ui::SourceListView& grid = window->GetPocketView()->Grid();
    const std::vector<PocketEntry> before = Store().GetPocketEntriesFrom(0);
    const int rows = grid.RowCount();
    ASSERT_EQ(before.size(), static_cast<std::size_t>(rows));
    grid.SelectRows({0, kEntries - 1});
    script.AnswerBox(ui::IDYES);
    ASSERT_TRUE(window->OnCmdMsg(ID_POCKET_DELETE));
    ASSERT_FALSE(script.Boxes().empty());
    EXPECT_EQ(script.Boxes().back().text, W("Удалить 2 выбранных операций из кармана заявок?"));
    ASSERT_EQ(grid.RowCount(), rows - 2);
    EXPECT_EQ(grid.Text(0, 3), "L0000001");
    grid.SetCurrentRow(0);
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_NE(window->Order(), nullptr);
    EXPECT_EQ(window->Order()->GetParamValue("BrokerRef"), "L0000001");
    std::vector<PocketEntry> kept(before.begin() + 2, before.end());
    kept.erase(kept.begin() + (kEntries - 3));
    EXPECT_TRUE(Store().GetPocketEntriesFrom(0) == kept) << "the pocket was written anew";
    EXPECT_EQ(grid.RowCount(), rows - 3);
    EXPECT_EQ(grid.Text(0, 3), "L0000002");
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
}

// A robot writes a UTF-8 order file, Cyrillic comments and all, each line in
// two pieces, while the trader imports it; its machine's clock runs a
// minute ahead of the terminal's (a folder shared between the two), so the
// import waits for the file by its own clock, however long it took to come
// to the last line. When the import begins, the last line stops inside the
// comment's first letter, and the robot finishes it as the import opens;
// or it stops after the first digit of "QUANTITY=44": the import says it
// waits, and the robot goes on after a pause of 0.7 s, or the trader stops
// the import. The pocket gets the whole lines' orders, their comments as
// written, and no order of 4 or 44 lots; the unfinished line is listed by
// its number, and the result names it.
TEST_F(ImportOnDouble, AFileStillBeingWrittenGivesNoOrderItDidNotHoldWhole)
{
    if (price.empty()) price = PriceText(Last("KDRE"));
    const std::string head = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + price;
    const std::string comment = ";COMMENT=\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";  // "Тест" in UTF-8
    const std::string tail = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L";
    const auto line = [&](int lots) { return head + comment + ";QUANTITY=" + std::to_string(lots) + tail + "\r\n"; };
    std::string whole;
    for (int n = 0; n < 30; ++n)
        whole += line(n % 3 + 1);
    const std::string refusal = W("Строка не дописана: файл изменился во время чтения");
    enum class Then { FinishesAtOnce, GoesOnAfterAPause, TraderStops };
    const struct {
        const char* what;
        std::string piece;  // the last line as the import finds it
        std::string rest;   // what the robot writes next
        Then then;
        QString result;
        std::vector<std::vector<std::string>> refused;
    } cases[] = {
        {"stopped inside a letter",
         head + ";COMMENT=\xD0",
         "\xA2\xD0\xB5\xD1\x81\xD1\x82;QUANTITY=5" + tail + "\r\n" + line(6),
         Then::FinishesAtOnce,
         QString::fromUtf8("Импортировано 30 заявок. Файл изменился во время чтения, строка 31 не дописана."),
         {{"31", refusal, W(head + ";COMMENT=") + kestra::orders::kNoCharacter}}},
        {"stopped inside the quantity, going on after a pause",
         head + comment + ";QUANTITY=4",
         "4" + tail + "\r\n" + line(6),
         Then::GoesOnAfterAPause,
         QString::fromUtf8("Импортировано 30 заявок. Файл изменился во время чтения, строка 31 не дописана."),
         {{"31", refusal, W(head + ";COMMENT=Тест;QUANTITY=4")}}},
        {"stopped inside the quantity, the import stopped",
         head + comment + ";QUANTITY=4",
         "",
         Then::TraderStops,
         QString::fromUtf8("Импортировано 30 заявок. Импорт прерван, прочитано строк: 30."),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (COrderFrame* open = orders->Window().Window()) open->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
        Store().ClearOrderQueue();
        COrderFrame* window = NewOrder();
        ASSERT_NE(window, nullptr);
        COrderPortfolioView& pocket = *window->GetPocketView();
        ASSERT_EQ(pocket.Grid().RowCount(), 0);
        const auto file = dir / "orders.txt";
        kestra::test::WriteFile(file, whole + c.piece);
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::minutes(1));

        files.Script(platform::PathText(file));
        Imported shown;
        script.AnswerMenu(ID_POCKET_IMPORT);
        script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) {
            const auto write = [&] { std::ofstream(file, std::ios::binary | std::ios::app) << c.rest; };
            if (c.then == Then::FinishesAtOnce) {
                write();
                ReadImportResult(d, shown);
                return;
            }
            auto* label = d.Control<QLabel>(IDC_IMPORT_RESULT);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return label->text() ==
                           QString::fromUtf8("Ожидание окончания записи файла: строка 31 ещё может дописываться...");
                },
                kWaitMs))
                << label->text().toStdString();
            EXPECT_TRUE(static_cast<CDlgImportOrdRes&>(d).Importing());
            EXPECT_TRUE(d.Control<QPushButton>(ui::IDCANCEL)->isVisible());
            EXPECT_FALSE(d.Control<QPushButton>(ui::IDOK)->isEnabled());
            EXPECT_EQ(Store().PocketSize(), 30u);
            if (c.then == Then::TraderStops) {
                ui::testing::Click(d, ui::IDCANCEL);
            } else {
                // The robot's pause. The import looks at the file only
                // from this thread's event loop, which this pause holds:
                // whatever the machine's load, it next looks once the
                // robot has gone on.
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                write();
            }
            ReadImportResult(d, shown);
        });
        pocket.TrackMenu(QPoint(10, 10));
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();

        EXPECT_EQ(shown.result, c.result);
        EXPECT_EQ(shown.refused, c.refused);
        EXPECT_EQ(Store().PocketSize(), 30u);
        ASSERT_EQ(pocket.Grid().RowCount(), 30);
        for (int r = 0; r < pocket.Grid().RowCount(); ++r) {
            const std::string entry = pocket.Grid().Text(r, 1);
            EXPECT_TRUE(entry.ends_with(W("Объем ") + std::to_string(r % 3 + 1))) << entry;
            EXPECT_EQ(pocket.Grid().Text(r, 3), W("Тест"));
        }
    }
}

// An order file of ASCII lines that nobody writes any more, whose last line,
// without its line end, stops inside a Cyrillic letter of its comment, in
// UTF-8: that line is refused for its broken character, as after lines of
// UTF-8, never taken with a comment of Windows-1251 letters it does not
// hold; the whole lines' orders come, their comments as written.
TEST_F(ImportOnDouble, AnAsciiFileCutInsideALetterRefusesItsLastLine)
{
    if (price.empty()) price = PriceText(Last("KDRE"));
    const std::string head = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + price +
                             ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L";
    const auto line = [&](int n) {
        return head + ";QUANTITY=" + std::to_string(n) + ";COMMENT=U3x" + std::to_string(n);
    };
    const std::string cut = line(4) + "\xD0\xA2\xD0";  // "Т" and the first byte of "е"
    Store().ClearOrderQueue();
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    const auto file = dir / "ascii.txt";
    kestra::test::WriteFile(file, line(1) + "\r\n" + line(2) + "\r\n" + line(3) + "\r\n" + cut);
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    files.Script(platform::PathText(file));
    Imported shown;
    script.AnswerMenu(ID_POCKET_IMPORT);
    script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) { ReadImportResult(d, shown); });
    window->GetPocketView()->TrackMenu(QPoint(10, 10));
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();

    EXPECT_EQ(shown.result, QString::fromUtf8("Импортировано 3 заявок."));
    EXPECT_EQ(shown.refused, (std::vector<std::vector<std::string>>{
                                 {"4", W("Строка содержит символ, которого нет в кодировке Windows-1251"),
                                  line(4) + W("Т") + kestra::orders::kNoCharacter}}));
    ASSERT_EQ(Store().PocketSize(), 3u);
    ASSERT_EQ(window->GetPocketView()->Grid().RowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(window->GetPocketView()->Grid().Text(r, 3), "U3x" + std::to_string(r + 1));
}

// A pipe chosen for the import: the dialog says at once that it is no plain
// file, with no table of lines under it.
TEST_F(ImportOnDouble, APipeIsRefusedAsNoPlainFile)
{
    const auto pipe = dir / "orders.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    files.Script(platform::PathText(pipe));
    QString result;
    bool table = true;
    script.OnDialog(IDD_IMPORT_ORDERS, [&](ui::Dialog& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Control<QPushButton>(ui::IDOK)->isEnabled(); }, kWaitMs));
        result = d.Control<QLabel>(IDC_IMPORT_RESULT)->text();
        table = d.Control<ui::ListView>(IDC_IMPORT_REFUSED)->isVisible() ||
                d.Control<QLabel>(IDC_IMPORT_REFUSED_LABEL)->isVisible();
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kImportOrders));
    EXPECT_EQ(script.DropUnused(IDD_IMPORT_ORDERS), 0u) << "the import's result dialog did not open";
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
    EXPECT_EQ(result, QString::fromUtf8("Ошибка при открытии файла. Это не обычный файл."));
    EXPECT_FALSE(table) << "a table of lines under a file that could not be read";
    EXPECT_EQ(Store().PocketSize(), 0u);
}

}  // namespace
}  // namespace kestra::orderforms
