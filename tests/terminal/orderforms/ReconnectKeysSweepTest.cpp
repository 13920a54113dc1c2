// Every list of every order form in the terminal as main puts it together,
// for a client and for a firm's staff member, kept open across reconnects of
// the trading double whose reference answer changes underneath it: a new
// instrument, client and account come first and the rest come in reverse
// order; at the next reconnect the new ones are gone again. What the double
// receives is exactly what the form and its confirmation show:
//  (a) the choices made before the reconnect, sent after it;
//  (b) other entries chosen after it;
//  (c) nothing for an entry whose row is gone, with the form naming it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/SwapConfirmDlg.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/tables/RowText.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

using kestra::cp1251::FromUtf8;

// What a list's entries stand for, and the fields of a transaction the
// double reads them from (the first one the transaction has).
enum class Role { Instrument, Client, Account };

struct ListUnderTest {
    int id;
    Role role;
    std::vector<const char*> fields;  // empty: the role's usual fields
};

std::vector<const char*> UsualFields(Role role)
{
    switch (role) {
    case Role::Instrument: return {"Code", "ISIN", "IssueId", "Seccode"};
    // A client's first five characters in "Client"; the REPO texts carry the
    // client's code in their comment.
    case Role::Client: return {"Client", "ExtId", "Account", "ClientComment"};
    case Role::Account: return {"FirmAccount", "SettlPair", "ClientCode", "TrdAccID"};
    }
    return {};
}

// The lists each form has whose entries stand for reference rows.
std::vector<ListUnderTest> ListsOf(const std::string& formClass, int kind)
{
    const ListUnderTest instrument{ids::kSecurity, Role::Instrument, {}};
    const ListUnderTest client{ids::kClient, Role::Client, {}};
    const ListUnderTest account{ids::kFirmAccount, Role::Account, {}};
    const ListUnderTest fortsAccount{ids::kFirmAccount, Role::Account, {"ClientCode"}};
    if (formClass == "CFormOrderForts" || formClass == "FormOrderFortsAddress") return {instrument, fortsAccount};
    // The multi-leg instruments are a dictionary's entries, not rows.
    if (formClass == "FormOrderFortsMultiLeg") return {fortsAccount};
    if (formClass == "CFormOrderFutChngMoney") return {{ids::forts::kClientAccount, Role::Account, {"ClientCode"}}};
    if (formClass == "CFormOrderTran")
        return {instrument, account, {ids::transfer::kCredit, Role::Account, {"CPAccount"}}};
    if (formClass == "CFormOrderTransfer")
        return {instrument, account, {ids::transfer::kToPosition, Role::Account, {"PartnerAccount"}}};
    // A quote's text carries neither client nor account.
    if (kind == 15) return {instrument};
    if (formClass == "CFormOrderRpsR" || formClass.starts_with("CFormOrderSet") ||
        formClass == "CFormOrderFutDelOrders" || formClass == "FormOrderFoDMCash")
        return {};
    // A deposit is the firm's own: no client.
    if (kind == 12) return {instrument, account};
    return {instrument, client, account};
}

// A row a list's entry stands for, as the wire and the confirmation carry it.
struct WireRow {
    std::string code;
    std::string board;  // empty: the wire carries none
    std::string named;  // the entry as its confirmation names it
};

// The index form sends its basket (IndexOnDouble follows it across a
// reconnect) and the group forms share an order out over a portfolio's
// clients: here their lists are refilled and a gone entry named, but nothing
// is sent.
bool SendsFromItsLists(const std::string& formClass)
{
    return formClass != "CFormOrderIdx" && formClass != "CFormOrderGrp" && formClass != "CFormOrderGrpRepoCP";
}

struct ReconnectSweep : OrderFormsOnDouble {
    virtual bool Firm() const { return false; }
    void EditConfig(testing::TradingConfig& config) override
    {
        if (Firm()) AsFirmUser(config);
        config.group.parameters.emplace_back("Zerno", "1");
    }
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        for (const char* file : {"derivatives.market", "rts.market", "reports.market", "grain.market"})
            ASSERT_TRUE(testing::AddMarketData(kestra::test::SourceDir() / "testing/market" / file, &market, &error))
                << error;
        // One partner dictionary: the grain market's firms go.
        auto firms = std::find_if(market.dictionaries.rbegin(), market.dictionaries.rend(),
                                  [](const testing::Dictionary& d) { return d.name == "Firms"; });
        market.dictionaries.erase(std::next(firms).base());
        // A board of each market the forms list instruments of.
        auto& securities = Reference(market, "securities").rows;
        for (const char* row : {"EQRP^РЕПО с ЦК^SU26^OFZ26^1^0.01^2^36000^67200^1000^300",
                                "PSEQ^Переговорные сделки^SU27^OFZ27^10^0.01^2^36000^67200^1^100",
                                "PTRC^РЕПО с ЦК адресное^SU28^OFZ28^1^0.01^2^36000^67200^1000^100",
                                "DEPZ^Депозиты^DEP1^Депозит-1^1^0.01^2^36000^67200^1^100",
                                "TRAN^Перевод средств^RUB^Рубли^1^1^0^36000^67200^1^1",
                                "MAIN^Основной режим^OFZ30^OFZ30^1^0.01^2^36000^67200^1000^100",
                                "EQRE^РЕПО^SU32^OFZ32^1^0.01^2^36000^67200^1000^100",
                                "FBCB^РЕПО с КСУ^GCOLLATERAL^GC Bonds^1^0.01^2^36000^67200^1000^1",
                                "ZRNO^Зерно^WHT3^Пшеница 3 кл.^60^0.01^2^36000^67200^1^4500",
                                "CETS^Валюта^USD000TODTOM^USDRUB_TOD^1000^0.0001^4^36000^67200^1^0.0150"})
            securities.push_back(FromUtf8(row));
        auto& boards = Reference(market, "boards").rows;
        for (const char* row : {"EQRP^РЕПО с ЦК^N^1", "PSEQ^Переговорные сделки^N^1", "PTRC^РЕПО с ЦК адресное^N^1",
                                "DEPZ^Депозиты^N^1", "TRAN^Перевод средств^N^1", "MAIN^Основной режим^N^1",
                                "EQRE^РЕПО^N^1", "ZRNO^Зерно^N^1", "CETS^Валюта^N^1"})
            boards.push_back(FromUtf8(row));
        auto& kestraBoards = Reference(market, "KestraBoards").rows;
        for (const char* row : {"EQRP^0^0^0^0^0^0^1", "PSEQ^0^0^1^0^0^0^0", "PTRC^0^0^1^0^0^0^1", "ZRNO^1^0^0^0^1^0^0",
                                "CETS^1^0^0^0^1^0^0", "MAIN^1^0^0^0^1^0^0", "EQRE^0^0^0^1^0^0^0"})
            kestraBoards.push_back(row);
        Reference(market, "accounts").rows.push_back(FromUtf8("MB0000200000^Второй клиент^L01-00000F01^1^^^"));
        Reference(market, "accounts")
            .rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^L01-00000F02^1^^^"));
        // The client's positions, which the position transfer moves between.
        Reference(market, "accounts").rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^POS01^C^^^"));
        Reference(market, "accounts").rows.push_back(FromUtf8("MC0000100000^Демонстрационный клиент^POS02^C^^^"));
        Reference(market, "forts_accounts").rows.push_back(FromUtf8("SPBFUT00002^MB0000200000^Второй клиент^D02"));
        Reference(market, "fo_accounts")
            .rows.push_back(FromUtf8("MB0000200000^L01-00000F01^MB0000200000^Второй клиент"));
        Reference(market, "fo_accounts")
            .rows.push_back(FromUtf8("MC0000100000^L01-00000F02^MC0000100000^Демонстрационный клиент"));
        Reference(market, "rts_securities").rows = {"RTSQ^RTS^GAZP^Gazprom^1^0.01^2^100000^184000^100^123^USD^DCC^USD",
                                                    "RTSQ^RTS^LKOH^Lukoil^1^0.01^2^100000^184000^100^124^USD^DCC^USD"};
        Reference(market, "rts_accounts").rows = {"C01^M1^First^S01^USD^DCC", "C02^M2^Second^S02^USD^DCC"};
        Reference(market, "rts_paycond").rows = {"1^USD"};
        Reference(market, "assetinfo").rows = {"GCSU0001^GC OFZ", "GCEQ0001^GC Shares"};
        for (const char* block : kChanging)
            v1[block] = Reference(market, block).rows;
    }

    void SetUp() override
    {
        OrderFormsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        // The order window stays open after a send, so that the form is sent from again.
        auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
        ASSERT_NE(settings, nullptr);
        settings->Config().Main().autoCloseOrder = false;
        // The orders tables a new order of each family takes its captions
        // from, open as the trader keeps them: the confirmation shows every
        // value under its caption.
        for (const char* table : kOrderTables) {
            app->ShowTableWindow(table);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const CTRowSet* rows = services->ServerTable(table);
                    if (!rows) return false;
                    std::lock_guard lock(rows->GetRowsLock());
                    return rows->GetHeader().GetColumnCount() > 0;
                },
                kWaitMs))
                << table << " did not open";
        }
    }
    static constexpr const char* kOrderTables[] = {"FUTORDER", "FUTSTOPORDERS", "FUTSENTADDRORDER",
                                                   "FUTSENTMULTILEGORDERS", "QUOTE"};

    // The reference answer of the first version (as the double started) or
    // of the second: a new row first in each set, then the rows reversed.
    void Serve(bool second)
    {
        for (const char* block : kChanging) {
            std::vector<std::string> rows = v1[block];
            if (second) {
                std::reverse(rows.begin(), rows.end());
                const std::vector<std::string> fresh = NewRows(block);
                rows.insert(rows.begin(), fresh.begin(), fresh.end());
            }
            ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows(block, rows); }))
                << block;
        }
    }
    static std::vector<std::string> NewRows(const std::string& block)
    {
        if (block == "securities")
            return {FromUtf8("TQBR^Акции^NEWS^Новинка^1^0.01^2^36000^67200^1^100"),
                    FromUtf8("TQOB^Облигации^NEW01^Новинка 01^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("EQRP^РЕПО с ЦК^SU29^OFZ29^1^0.01^2^36000^67200^1000^300"),
                    FromUtf8("PSEQ^Переговорные сделки^SU29^OFZ29^10^0.01^2^36000^67200^1^100"),
                    FromUtf8("PTRC^РЕПО с ЦК адресное^SU29^OFZ29^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("DEPZ^Депозиты^DEP9^Депозит-9^1^0.01^2^36000^67200^1^100"),
                    FromUtf8("MAIN^Основной режим^OFZ31^OFZ31^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("EQRE^РЕПО^SU33^OFZ33^1^0.01^2^36000^67200^1000^100"),
                    FromUtf8("FFCB^РЕПО с КСУ фонда^GCOLLATERAL^GC Fund^1^0.01^2^36000^67200^1000^1"),
                    FromUtf8("TRAN^Перевод средств^USD^Доллары^1^1^0^36000^67200^1^1"),
                    FromUtf8("ZRNO^Зерно^BRL9^Ячмень 9^60^0.01^2^36000^67200^1^3900"),
                    FromUtf8("CETS^Валюта^EUR000TODTOM^EURRUB_TOD^1000^0.0001^4^36000^67200^1^0.0150")};
        if (block == "accounts")
            return {FromUtf8("MN0000900000^Новый клиент^L01-00000F09^1^^^"),
                    FromUtf8("MC0000100000^Демонстрационный клиент^POS09^C^^^")};
        if (block == "forts_securities")
            return {FromUtf8("SPBFUT^Фьючерсы ФОРТС^NWZ4^NEW-12.24^1^1^0^36000^67200^100^100^1")};
        if (block == "forts_accounts") return {FromUtf8("SPBFUT00009^MN0000900000^Новый клиент^D09")};
        if (block == "fo_secinfo")
            return {FromUtf8("FOBR^Фьючерсы^NEWZ4^Нов-12.24^Фьючерс Новинка 12.24^NEWS^0.01^1^2^^^1^1000")};
        if (block == "fo_accounts") return {FromUtf8("MN0000900000^L01-00000F09^MN0000900000^Новый клиент")};
        if (block == "rts_securities") return {"RTSQ^RTS^NEWR^Newcomer^1^0.01^2^100000^184000^100^129^USD^DCC^USD"};
        if (block == "rts_accounts") return {"C09^M9^Newcomer^S09^USD^DCC"};
        if (block == "assetinfo") return {"GCNW0001^GC New"};
        return {};
    }
    // The terminal's reference sets hold the version served.
    bool Loaded(bool second)
    {
        const CTRowSet* set = services->ReferenceSet("accounts");
        if (!set) return false;
        std::lock_guard lock(set->GetRowsLock());
        const std::string first = set->GetCount() > 0 ? tables::CellText(*set->GetRow(0), "memberid") : std::string();
        return first == (second ? "MN0000900000" : "MC0000100000");
    }
    // "Переподключиться", and the reference tables loaded anew with the version.
    void Reconnect(bool second)
    {
        serving = second;
        Serve(second);
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Loaded(second); }, kWaitMs)) << "the reconnect never reloaded";
    }

    // The rows of the answers served that a list's entry shown as `text`
    // stands for: the code the row is known by on the wire, its board where
    // the wire carries one, and what a confirmation calls it. The
    // instruments are found by the names the lists show ("name - board" where
    // the list shows the board: that row alone; or by their codes), FORTS and RTS ones by their
    // codes, the clients by their codes; an account is its code.
    std::vector<WireRow> WireRows(const ListUnderTest& list, const std::string& text) const
    {
        std::vector<WireRow> exact, loose;
        for (const char* block : kChanging)
            for (bool second : {false, true})
                for (const std::string& row : second ? NewRows(block) : v1.at(block)) {
                    std::vector<std::string> f;
                    std::size_t from = 0;
                    for (std::size_t at; (at = row.find('^', from)) != std::string::npos; from = at + 1)
                        f.push_back(row.substr(from, at - from));
                    f.push_back(row.substr(from));
                    const std::string b = block;
                    if (list.role == Role::Instrument && b == "securities" && f.size() > 3) {
                        if (text == f[3] + " - " + f[1]) exact.push_back({f[2], f[0], text});
                        // Some lists show the code alone (on every board it has).
                        if (text == f[3] || text == f[2] || text.starts_with(f[3] + " - "))
                            loose.push_back({f[2], f[0], text});
                    }
                    if (list.role == Role::Instrument && b == "forts_securities" && text.starts_with(f[2] + " "))
                        loose.push_back({f[2], "", text});
                    // An RTS order names its instrument by the code.
                    if (list.role == Role::Instrument && b == "rts_securities" && text.starts_with(f[2] + " "))
                        loose.push_back({f[10], "", f[2]});
                    if (list.role == Role::Instrument && b == "fo_secinfo" && f.size() > 4 && text == f[4])
                        loose.push_back({f[2], f[0], text});
                    if (list.role == Role::Instrument && b == "assetinfo" && text == f[1])
                        loose.push_back({f[0], "", text});
                    if (list.role == Role::Client && (b == "accounts" || b == "fo_accounts") &&
                        text.starts_with(f[0] + " - "))
                        loose.push_back({f[0], "", text});
                    if (list.role == Role::Client && b == "rts_accounts" && text.starts_with(f[1] + " - "))
                        loose.push_back({f[0], "", text});
                }
        if (!exact.empty()) return exact;
        if (!loose.empty()) return loose;
        return {{text, "", text}};
    }

    static constexpr const char* kChanging[] = {"securities",     "accounts",     "forts_securities",
                                                "forts_accounts", "fo_secinfo",   "fo_accounts",
                                                "rts_securities", "rts_accounts", "assetinfo"};
    std::map<std::string, std::vector<std::string>> v1;
    // The transactions the double is to have received by now: one for each
    // send of the sweep, none for an entry that was gone.
    std::size_t expected = 0;
    bool serving = false;  // the second version is served
};

// The entries of a list.
std::vector<std::string> Texts(QComboBox* combo)
{
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->count(); ++i)
        out.push_back(cp1251::FromUtf8(combo->itemText(i).toStdString()));
    return out;
}

std::string Shown(QComboBox* combo)
{
    return combo && combo->currentIndex() >= 0 ? cp1251::FromUtf8(combo->currentText().toStdString()) : std::string();
}

// The edits that hold text, not numbers: the comment, a firm's client code,
// a matched deal's reference, the transfer's remarks and client codes.
bool IsTextField(const std::string& formClass, int id)
{
    static const std::set<std::string> withReference = {"CFormOrderRps", "CFormOrderRepoM", "CFormOrderRepoBkt",
                                                        "CFormOrderSwapRps", "FormOrderFoAddress"};
    if (id == ids::kComment || id == ids::kClientCode) return true;
    if (id == 1331) return withReference.count(formClass) != 0;
    return formClass == "CFormOrderTransfer" && id >= 1040 && id <= 1042;
}

// The REPO-M form takes two of quantity, REPO sum and discount, and shows
// the one the others derive empty when it shows the order again: the
// discounts stay empty, and for kind 23 (whose buy takes the quantity alone)
// the REPO sum too.
bool LeftEmpty(const std::string& formClass, int kind, int id)
{
    if (formClass != "CFormOrderRepoM") return false;
    return id == 1038 || id == 1040 || id == 1041 || (kind == 23 && id == 1501);
}

// What a trader types and picks to make the order complete, beyond the lists
// under test: the first entry of every other list without a choice, and a
// one into every empty number edit.
void FillTheRest(OrderFormWidget& form, const std::string& formClass, const std::set<int>& lists, int kind = 0);

// A linked stop order's panel: its numbers too.
void FillTheLinkPanel(OrderFormWidget& form)
{
    auto* stock = dynamic_cast<StockOrderForm*>(&form);
    auto* link = form.Control<QPushButton>(ids::kLink);
    if (!stock || !link || !link->isVisible() || !link->isEnabled()) return;
    if (!stock->OpenPanel()) ui::testing::Click(form, ids::kLink);
    if (LinkPanelView* panel = stock->OpenPanel()) FillTheRest(*panel, "LinkPanel", {});
}

void FillTheRest(OrderFormWidget& form, const std::string& formClass, const std::set<int>& lists, int kind)
{
    for (QComboBox* combo : form.findChildren<QComboBox*>()) {
        bool numbered = false;
        const int id = combo->objectName().toInt(&numbered);
        if (!numbered || lists.count(id) || id == ids::kKind || id == ids::kAction) continue;
        if (combo->isVisible() && combo->isEnabled() && combo->currentIndex() < 0 && combo->count() > 0)
            ui::testing::Choose(form, id, 0);
    }
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        bool numbered = false;
        const int id = edit->objectName().toInt(&numbered);
        if (!numbered || IsTextField(formClass, id) || LeftEmpty(formClass, kind, id) || !edit->isVisible() ||
            !edit->isEnabled() || edit->isReadOnly())
            continue;
        if (edit->text().isEmpty()) ui::testing::Type(form, id, "1");
    }
    FillTheLinkPanel(form);
}

template <class Fixture>
struct Sweep {
    explicit Sweep(Fixture& fixture) : f(fixture) {}
    Fixture& f;
    std::string where;
    OrderFormWidget* form = nullptr;
    std::string formClass;
    std::vector<ListUnderTest> lists;
    std::vector<std::string> confirmed;  // the confirmation's lines of the last send

    QComboBox* Combo(const ListUnderTest& list) const { return form->template Control<QComboBox>(list.id); }
    bool Listed(const ListUnderTest& list) const
    {
        QComboBox* combo = Combo(list);
        return combo && combo->isVisible() && combo->count() > 0;
    }
    // A list the trader can choose in now.
    bool Choosable(const ListUnderTest& list) const { return Listed(list) && Combo(list)->isEnabled(); }
    void Choose(const ListUnderTest& list, const std::string& text)
    {
        QComboBox* combo = Combo(list);
        const auto texts = Texts(combo);
        const auto at = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(at, texts.end()) << where << ": no entry " << text;
        ui::testing::Choose(*form, list.id, static_cast<int>(at - texts.begin()));
        ASSERT_EQ(Shown(combo), text) << where;
    }
    // The fast form sends by its buy and sell buttons.
    int SendButton() const { return formClass == "CFormOrderFast" ? ids::kBuyMarket : ids::kSend; }
    bool SendEnabled() const
    {
        auto* send = form->template Control<QPushButton>(SendButton());
        return send && send->isEnabled();
    }
    // The form's lists and edits, for a failure's message.
    std::string State() const
    {
        std::string out;
        for (QComboBox* c : form->template findChildren<QComboBox*>())
            if (c->isVisible())
                out += "\n list " + c->objectName().toStdString() + " = " + c->currentText().toStdString() + " (" +
                       std::to_string(c->currentIndex()) + "/" + std::to_string(c->count()) + ")";
        for (QLineEdit* e : form->template findChildren<QLineEdit*>())
            if (e->isVisible() && !qobject_cast<QComboBox*>(e->parentWidget()))
                out += "\n edit " + e->objectName().toStdString() + " = " + e->text().toStdString() +
                       (e->isEnabled() ? "" : " (disabled)");
        return out;
    }
    std::string Problem() const
    {
        auto* line = form->template Control<QWidget>(kProblemLineId);
        return line && line->isVisible() ? cp1251::FromUtf8(line->property("text").toString().toStdString())
                                         : std::string();
    }

    // Sends what the form shows and checks that the double read exactly
    // that: each list's entry in its field, and the confirmation named the
    // instrument as the form did.
    void SendShown()
    {
        if (!SendsFromItsLists(formClass)) return;
        std::map<int, std::string> shown;
        for (const ListUnderTest& list : lists)
            if (Listed(list)) shown[list.id] = Shown(Combo(list));
        ASSERT_TRUE(SendEnabled()) << where << ": " << Problem() << State();
        const std::size_t before = ReceivedCount(*f.group);
        EXPECT_EQ(before, f.expected) << where << ": something was sent for an entry that was gone";
        ++f.expected;
        confirmed.clear();
        f.script.OnDialog(IDD_SUBMIT, [this](ui::Dialog& d) {
            if (auto* heading = d.Control<QWidget>(IDC_SUBMIT_HEADING))
                confirmed.push_back(cp1251::FromUtf8(heading->property("text").toString().toStdString()));
            auto* params = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
            for (int i = 0; params && i < params->RowCount(); ++i)
                confirmed.push_back(params->Text(i, 0) + "\t" + params->Text(i, 1));
            ui::testing::Click(d, ui::IDOK);
        });
        // The swap forms ask about both parts of the swap first.
        if (formClass == "FormOrderSwap" || formClass == "CFormOrderSwapRps")
            f.script.OnDialog(IDD_SWAP_CONFIRM, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDOK); });
        // The REPO-M form asks first whether the three values it shows, of
        // which two define the deal, are to go.
        if (formClass == "CFormOrderRepoM" && !form->Text(ids::kQuantity).empty() && !form->Text(1501).empty() &&
            !form->Text(1038).empty())
            f.script.AnswerBox(ui::IDOK);
        ui::testing::Click(*form, SendButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*f.group) > before; }, f.kWaitMs))
            << where << ": nothing reached the double"
            << (f.boxes.calls.empty() ? std::string() : ": " + f.boxes.calls.back().text);
        const std::vector<testing::Transaction> read = ParsedByDouble(*f.group, before);
        ASSERT_EQ(read.size(), 1u) << where;
        const testing::Transaction& t = read[0];
        EXPECT_TRUE(t.ok) << where << ": " << t.text;
        for (const ListUnderTest& list : lists) {
            if (!shown.count(list.id)) continue;
            const std::vector<WireRow> rows = f.WireRows(list, shown[list.id]);
            std::vector<const char*> fields = list.fields.empty() ? UsualFields(list.role) : list.fields;
            const auto field =
                std::find_if(fields.begin(), fields.end(), [&](const char* name) { return t.fields.count(name) != 0; });
            if (field == fields.end()) {
                ADD_FAILURE() << where << ": list " << list.id << " showed \"" << shown[list.id]
                              << "\", which no field of the transaction carries: " << t.text;
                continue;
            }
            const auto wire = [&](std::string got, std::string want) {
                // The RTS texts carry their ids with leading zeros.
                if (std::string(*field) == "IssueId" || std::string(*field) == "ExtId")
                    got.erase(0, got.find_first_not_of('0'));
                // The stock market's texts carry the client's code in five characters.
                if (std::string(*field) == "Client" || std::string(*field) == "Account") {
                    got = got.substr(0, 5);
                    want = want.substr(0, 5);
                }
                return got == want;
            };
            // The row sent is one the entry stands for: its code, and its
            // board wherever the text carries one (a code is on several boards).
            const bool sent = std::any_of(rows.begin(), rows.end(), [&](const WireRow& row) {
                if (!wire(t.Trimmed(*field), row.code)) return false;
                if (list.role != Role::Instrument || t.fields.count("Board") == 0) return true;
                return t.Trimmed("Board") == row.board;
            });
            EXPECT_TRUE(sent) << where << ": list " << list.id << " showed \"" << shown[list.id] << "\" ("
                              << rows[0].code << (rows[0].board.empty() ? "" : " on " + rows[0].board) << ") in "
                              << t.text;
        }
        // The confirmation names the instrument shown and no other entry of
        // the list, whatever the family.
        ASSERT_FALSE(confirmed.empty()) << where << ": the order went out unconfirmed";
        if (shown.count(ids::kSecurity)) {
            const ListUnderTest instruments{ids::kSecurity, Role::Instrument, {}};
            const auto names = [&](const std::string& entry) {
                const std::string named = f.WireRows(instruments, entry)[0].named;
                return std::any_of(confirmed.begin(), confirmed.end(), [&](const std::string& line) {
                    const std::size_t tab = line.find('\t');
                    return line.find(entry) != std::string::npos ||
                           (tab != std::string::npos && line.substr(tab + 1) == named);
                });
            };
            const std::string instrument = shown[ids::kSecurity];
            EXPECT_TRUE(names(instrument)) << where << ": the confirmation did not show " << instrument;
            for (const std::string& other : Texts(form->template Control<QComboBox>(ids::kSecurity))) {
                if (instrument.find(other) == std::string::npos && other.find(instrument) == std::string::npos) {
                    EXPECT_FALSE(names(other)) << where << ": the confirmation showed " << other;
                }
            }
        }
    }
};

// One kind: its lists chosen, the reconnects, the three sends.
template <class Fixture>
void SweepKind(Fixture& f, int kind, std::set<int>& swept)
{
    // A kind that stopped half way left the second version served.
    if (f.serving) f.Reconnect(false);
    Sweep<Fixture> s(f);
    s.formClass = orders::OrderFormClassForKind(kind, *f.services);
    s.where = "kind " + std::to_string(kind) + " " + s.formClass;
    s.lists = ListsOf(s.formClass, kind);
    s.form = f.Open(kind, true);
    ASSERT_NE(s.form, nullptr) << s.where;
    std::vector<ListUnderTest> listed;
    for (const ListUnderTest& list : s.lists)
        if (s.Listed(list)) listed.push_back(list);
    if (listed.empty()) return;
    swept.insert(kind);
    // A transfer between any two of the client's accounts, not a pair's.
    if (s.formClass == "CFormOrderTran" && s.form->Checked(ids::transfer::kPaired))
        ui::testing::Click(*s.form, ids::transfer::kPaired);
    std::set<int> ids;
    for (const ListUnderTest& list : s.lists)
        ids.insert(list.id);

    // Before: the last entry of each list (another one than the lists before
    // it chose), so that the reversed answer moves it.
    std::map<int, std::vector<std::string>> before;
    std::set<std::string> taken;
    for (const ListUnderTest& list : listed) {
        before[list.id] = Texts(s.Combo(list));
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        auto choice = std::find_if(texts.rbegin(), texts.rend(), [&](const std::string& t) { return !taken.count(t); });
        if (choice == texts.rend()) choice = texts.rbegin();
        s.Choose(list, *choice);
        taken.insert(*choice);
    }
    // A client chosen refills the accounts.
    for (const ListUnderTest& list : listed)
        before[list.id] = Texts(s.Combo(list));
    FillTheRest(*s.form, s.formClass, ids, kind);
    std::map<int, std::string> chosen;
    for (const ListUnderTest& list : listed)
        if (s.Listed(list)) chosen[list.id] = Shown(s.Combo(list));
    if (SendsFromItsLists(s.formClass) && !s.SendEnabled()) {
        ADD_FAILURE() << s.where << ": the form is not complete: " << s.Problem() << s.State();
        return;
    }

    f.Reconnect(true);
    if (::testing::Test::HasFatalFailure()) return;
    // The refill: the new entries are listed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(listed.begin(), listed.end(),
                               [&](const ListUnderTest& l) { return Texts(s.Combo(l)) != before[l.id]; });
        },
        f.kWaitMs))
        << s.where << ": the form did not refill its lists after the reconnect" << s.State();
    for (const auto& [id, text] : chosen)
        EXPECT_EQ(Shown(s.form->template Control<QComboBox>(id)), text) << s.where << ": the choice was not kept";
    // (a) What was chosen before.
    s.SendShown();
    if (::testing::Test::HasFatalFailure()) return;

    // (b) Another entry of each list that has one, chosen now.
    taken.clear();
    for (const ListUnderTest& list : listed) {
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        const std::string now = Shown(s.Combo(list));
        const auto other = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t != now && !taken.count(t) &&
                   std::find(before[list.id].begin(), before[list.id].end(), t) != before[list.id].end();
        });
        if (other != texts.end()) s.Choose(list, *other);
        taken.insert(Shown(s.Combo(list)));
    }
    FillTheRest(*s.form, s.formClass, ids, kind);
    s.SendShown();
    if (::testing::Test::HasFatalFailure()) return;

    // (c) The new entries, chosen and then gone at the next reconnect.
    std::vector<std::string> named;  // as the form names them
    for (const ListUnderTest& list : listed) {
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        const auto fresh = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return std::find(before[list.id].begin(), before[list.id].end(), t) == before[list.id].end();
        });
        if (fresh == texts.end()) continue;
        s.Choose(list, *fresh);
        const char* caption = list.role == Role::Instrument ? "Инструмент "
                              : list.role == Role::Client   ? "Клиент "
                                                            : "Счет ";
        named.push_back(W(caption) + *fresh + W(" больше не доступен"));
    }
    FillTheRest(*s.form, s.formClass, ids, kind);
    if (named.empty()) {
        f.Reconnect(false);
        return;
    }
    f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.Problem().empty(); }, f.kWaitMs))
        << s.where << ": the form did not name the entries that are gone";
    for (const std::string& text : named)
        EXPECT_NE(s.Problem().find(text), std::string::npos) << s.where << ": " << s.Problem();
    EXPECT_FALSE(s.SendEnabled()) << s.where;
    // The trader tries anyway: a click, and Enter where the focus is.
    // Whatever left the terminal would reach the double before the next
    // send's transaction does, which counts it.
    ui::testing::Click(*s.form, s.SendButton());
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
}

// The kinds whose forms only a firm's staff member can complete.
bool FirmStaffOnly(int kind) { return kind == 24; }

template <class Fixture>
void SweepEveryKind(Fixture& f)
{
    std::set<int> swept;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        if (orders::OrderFormClassForKind(kind, *f.services).empty()) continue;
        if (FirmStaffOnly(kind) && !f.Firm()) continue;
        SweepKind(f, kind, swept);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GE(swept.size(), 30u);
    // One more order, on the stock form, after the last kind's gone entries:
    // the double receives it and nothing before it.
    Sweep<Fixture> last(f);
    last.where = "the closing order";
    last.form = f.Open(0, true);
    ASSERT_NE(last.form, nullptr);
    last.formClass = "CFormOrderOrder";
    last.lists = ListsOf(last.formClass, 0);
    FillTheRest(*last.form, last.formClass, {ids::kSecurity, ids::kClient, ids::kFirmAccount});
    last.SendShown();
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

struct ClientKeysSweep : ReconnectSweep {};
struct FirmKeysSweep : ReconnectSweep {
    bool Firm() const override { return true; }
};

TEST_F(ClientKeysSweep, EveryListOfEveryFormSendsWhatItShowsAcrossReconnects) { SweepEveryKind(*this); }

// A reconnect clears the reference tables and reads them back one by one.
// An order sent in between (here the reload is held at the last table) is
// not refused for rows that are coming back: the trader is told that the
// lists are being updated, and once they are, the same form sends the order
// as it shows it.
TEST_F(ClientKeysSweep, ASendWhileTheListsAreReloadedWaitsForThem)
{
    Sweep<ClientKeysSweep> s(*this);
    s.formClass = "CFormOrderOrder";
    s.where = "the stock order during a reload";
    s.lists = ListsOf(s.formClass, 0);
    s.form = Open(0, true);
    ASSERT_NE(s.form, nullptr);
    FillTheRest(*s.form, s.formClass, {});
    ASSERT_TRUE(s.SendEnabled()) << s.Problem() << s.State();

    // A late reference table that no window of a stock order reads stays
    // locked: the reload stops there, the tables before it cleared and none
    // read again. (Held for a minute at most, should anything else wait.)
    CTRowSet* late = services->ReferenceSet("rts_paycond");
    ASSERT_NE(late, nullptr);
    std::promise<void> held, release;
    std::thread holder([&, done = release.get_future()]() mutable {
        std::lock_guard lock(late->GetRowsLock());
        held.set_value();
        done.wait_for(std::chrono::minutes(1));
    });
    held.get_future().wait();
    bool released = false;
    const auto releaseTheReload = [&] {
        if (std::exchange(released, true)) return;
        release.set_value();
        holder.join();
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } atExit{releaseTheReload};
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    CTRowSet* instruments = services->ReferenceSet("securities");
    ASSERT_NE(instruments, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(instruments->GetRowsLock());
            return instruments->GetCount() == 0;
        },
        kWaitMs))
        << "the reconnect never cleared the tables";

    const std::size_t shown = boxes.calls.size();
    ui::testing::Click(*s.form, s.SendButton());
    ASSERT_EQ(boxes.calls.size(), shown + 1)
        << "the send was not refused; sent " << ReceivedCount(*group) << "; " << s.Problem() << s.State();
    EXPECT_EQ(boxes.calls.back().text, W("Заявка не отправлена: списки обновляются, повторите попытку"));
    EXPECT_EQ(s.Problem().find(W("больше не доступен")), std::string::npos) << s.Problem();
    EXPECT_EQ(ReceivedCount(*group), 0u);

    releaseTheReload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Loaded(false); }, kWaitMs)) << "the reload did not end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SendEnabled(); }, kWaitMs)) << s.Problem() << s.State();
    s.SendShown();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(FirmKeysSweep, EveryListOfEveryFormSendsWhatItShowsAcrossReconnects) { SweepEveryKind(*this); }

}  // namespace
}  // namespace kestra::orderforms
