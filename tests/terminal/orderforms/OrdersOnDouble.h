// The terminal as main puts it together, logged in to the trading-server
// double, with what the order tests ask of it: the order window opened by
// the new-order command, the double's last prices and the user's rows of
// its order tables, and the dialogs and boxes answered by a script.
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/ImportOrdersDlg.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::orderforms {

struct OrdersOnDouble : tablewindows::AssembledTerminal {
    static constexpr unsigned kNewOrderCommand = 32980;  // "&Новая заявка...\tF2"

    // The order window after the new-order command; null when none opened.
    COrderFrame* NewOrder()
    {
        if (!app->GetMainFrame()->ExecuteCommand(kNewOrderCommand)) return nullptr;
        return orders->Window().Window();
    }
    // The order window of a new order (F2) on KDRE of the demo client's
    // account, its form shown again on those values; null when none opened.
    COrderFrame* NewOrderOnKdre()
    {
        COrderFrame* window = NewOrder();
        if (!window) return nullptr;
        orders::COrderData* order = window->Order();
        order->SetParam("SecurityKey", std::string_view("TQBRKDRE        "));
        order->SetParam("FirmAccount", std::string_view("L01-00000F00"));
        order->SetParam("Account", std::string_view("MC0000100000"));
        window->ReloadForm();
        return window;
    }
    // The double's last price of a TQBR instrument, in hundredths.
    std::int64_t Last(const std::string& code)
    {
        return group->WithMarket([&](testing::Market& m) { return m.LastPrice("TQBR", code); });
    }
    // Hundredths as the forms and order files write a price.
    static std::string PriceText(std::int64_t hundredths)
    {
        return std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
               std::to_string(hundredths % 10);
    }
    // One client's order of REPO with the central counterparty by quantity,
    // as the double receives it, at the rate of 7.5 on KDRE of the REPO
    // board (three decimals), without a comment or a market-maker mark:
    // account, side, limit, split, no condition, place, no mark, instrument,
    // rate, lots, client, comment, no sum, client code, the lots again, no
    // basket asset.
    static std::string KdreRepoOrderByQuantity(const std::string& tradeAccount, const std::string& client,
                                               const std::string& lots)
    {
        return "ooCCP_REPO_ORDER " + tradeAccount + "B" + "L" + "S" + " " + "P" + " " + "EQRPKDRE        " +
               "000007500" + std::string(10 - lots.size(), '0') + lots + client + std::string(8, ' ') +
               std::string(16, ' ') + std::string(12, ' ') + client + std::string(16 - lots.size(), '0') + lots +
               std::string(12, ' ') + std::string(12, ' ');
    }
    // The windows of the tables an account group's order is shared out by
    // (the instruments, the clients' positions, the portfolios) opened, and
    // the rows of each come.
    void ShowTheGroupOrdersTables()
    {
        for (const char* table : {"SECURITIES", "MEMBERSPOSITIONS", "PORTFOL"})
            app->ShowTableWindow(table);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const char* table : {"SECURITIES", "MEMBERSPOSITIONS", "PORTFOL"}) {
                    auto t = Store().FindTable(table);
                    if (!t || t->GetRowSet()->GetCount() == 0) return false;
                }
                return true;
            },
            kWaitMs));
    }
    // Gives the trader the account group of the clients, each
    // "client@trade account," as the group's row lists them.
    void ListAccountGroup(const char* name, const char* clients)
    {
        CTRowSet* groups = Store().GetReferenceSet("AccountGroups");
        ASSERT_NE(groups, nullptr);
        std::lock_guard lock(groups->GetRowsLock());
        CTRow* row = groups->GetRow(groups->AddRow(name));
        row->SetTextByName("group", name);
        row->SetTextByName("clients", clients);
    }
    // The user's rows of one of the double's tables, '^'-joined, oldest first.
    std::vector<std::string> Rows(const char* table)
    {
        const std::string lines = DoubleRows(table);
        std::vector<std::string> rows;
        std::size_t from = 0;
        for (std::size_t end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1)
            rows.push_back(lines.substr(from, end - from));
        return rows;
    }
    std::vector<std::string> OwnOrders() { return Rows("SHORDERS"); }
    std::vector<std::string> OwnStopOrders() { return Rows("STOPORDERS"); }
    // The event journal's texts, oldest first.
    std::vector<std::string> Journal()
    {
        std::vector<std::string> out;
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i)
            out.push_back(rows.GetRow(i)->GetText(1));
        return out;
    }
    // How many times the journal holds `text`: where a server's answer to
    // what went is journalled whenever it comes, the journal's order beside
    // the terminal's own lines is not fixed.
    std::ptrdiff_t JournalCount(const std::string& text)
    {
        const std::vector<std::string> journal = Journal();
        return std::count(journal.begin(), journal.end(), text);
    }
    // The order texts the double received ("o" or "s", the name, the fields).
    std::vector<std::string> OrderCommands() const
    {
        std::vector<std::string> out;
        for (const std::string& p : server->CommandTexts())
            if (!p.empty() && (p[0] == 'o' || p[0] == 's')) out.push_back(p);
        return out;
    }

    // The line of the orders table's window that shows the order of the
    // instrument `code`, and its number; -1 while the window shows none.
    int LineOfTheOrderOf(const std::string& code, std::string& number)
    {
        tablewindows::CBrokerDoc* doc = Doc("SHORDERS");
        if (!doc || !Model("SHORDERS")) return -1;
        CTableData* t = doc->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        for (int i = 0; i < t->GetView().GetCount(); ++i) {
            const CTRow* row = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i));
            const std::string* shown = row->GetTextByName("ETC_SECCODE");
            const std::string* numbered = row->GetTextByName("ETC_ORDERNO");
            if (shown && Trim(*shown) == code && numbered) {
                number = Trim(*numbered);
                return Model("SHORDERS")->rowCount() > i ? i : -1;
            }
        }
        return -1;
    }
    // Every entry of the window's pocket chosen and executed, its question
    // answered yes: the boxes shown from then on.
    std::vector<std::string> ExecuteWholePocket(COrderFrame& window)
    {
        ui::SourceListView& grid = window.GetPocketView()->Grid();
        std::vector<int> all;
        for (int r = 0; r < grid.RowCount(); ++r)
            all.push_back(r);
        grid.SelectRows(all);
        const std::size_t shown = boxes.calls.size();
        script.AnswerBox(ui::IDYES);  // "Совершить N выбранных операций из кармана заявок?"
        EXPECT_TRUE(window.OnCmdMsg(ID_POCKET_EXECUTE));
        std::vector<std::string> told;
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        return told;
    }
    // The next login's certificate choice: it starts by itself; the trader
    // takes the certificate listed.
    void ChooseTheCertificateAtTheLogin()
    {
        script.OnDialog(0, [](ui::Dialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Выбор сертификата"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitMs));
        });
        script.Answer(0, ui::IDOK);
    }
    // The orders generator's dialog set to two limit buys a tick, and started.
    static DlgTestOrders& StartTwoLimitBuys(ui::Dialog& d)
    {
        auto& dlg = static_cast<DlgTestOrders&>(d);
        dlg.SetAutoStop(std::time(nullptr) + 3600);
        ui::testing::Type(d, IDC_TEST_PER_TICK, "2");
        ui::testing::Type(d, IDC_TEST_MARKET_PROB, "0");
        ui::testing::Type(d, IDC_TEST_BUY_PROB, "1");
        ui::testing::Click(d, IDC_TEST_START);
        return dlg;
    }
    // The orders generator on the form's order, two limit buys a tick,
    // started and ticked once, as its command opens it: what its status said.
    std::vector<std::string> GenerateTwoLimitBuys()
    {
        std::vector<std::string> status;
        script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
            DlgTestOrders& dlg = StartTwoLimitBuys(d);
            dlg.OnTick();
            status.assign(dlg.Generator().Status().begin(), dlg.Generator().Status().end());
            ui::testing::Click(d, ui::IDCANCEL);
        });
        EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(ids::kTestOrdersCommand));
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
        return status;
    }

    // The one box of the pocket's "Выполнить операции..." when an entry
    // stayed: how many entries went and how many stayed in the pocket, then
    // why, each reason once, a line each.
    static std::string PocketBox(int executed, int stayed, const std::vector<std::string>& why)
    {
        std::string text = W("Выполнено операций: ") + std::to_string(executed) + W(", осталось в кармане: ") +
                           std::to_string(stayed) + ".";
        for (const std::string& line : why)
            text += "\n" + line;
        return text;
    }

    // What the import's result dialog showed: its result line, and each
    // refused line's number, reason and text.
    struct Imported {
        QString result;
        std::vector<std::vector<std::string>> refused;
    };
    // The import's result dialog, once the file is read (it is read in
    // slices; OK comes once it has been read): what it shows, then OK.
    static void ReadImportResult(ui::Dialog& d, Imported& shown)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Control<QPushButton>(ui::IDOK)->isEnabled(); }, kWaitMs));
        shown.result = d.Control<QLabel>(IDC_IMPORT_RESULT)->text();
        auto* refused = d.Control<ui::ListView>(IDC_IMPORT_REFUSED);
        for (int r = 0; r < refused->RowCount(); ++r)
            shown.refused.push_back({refused->Text(r, 0), refused->Text(r, 1), refused->Text(r, 2)});
        ui::testing::Click(d, ui::IDOK);
    }
    // Writes the bytes as an order file and imports it with "Импорт заявок...".
    Imported Import(const std::string& name, const std::string& bytes)
    {
        const auto file = dir / name;
        kestra::test::WriteFile(file, bytes);
        files.Script(file.string());
        // The answer owns what it fills: the script keeps it after this
        // function, until the dialog runs or the answer is taken back.
        auto shown = std::make_shared<Imported>();
        script.OnDialog(IDD_IMPORT_ORDERS, [shown](ui::Dialog& d) { ReadImportResult(d, *shown); });
        EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kImportOrders));
        EXPECT_EQ(script.DropUnused(IDD_IMPORT_ORDERS), 0u) << "the import's result dialog did not open";
        EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
        return *shown;
    }

    ui::testing::DialogScript script;
};

}  // namespace kestra::orderforms
