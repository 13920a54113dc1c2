// The order forms in the terminal as main puts it together, logged in to the
// trading double as a firm's staff member in a session that offers every
// market's kinds (the derivatives market's among them), with every family's
// forms and every family's orders tables open (which a new kind's form
// takes its defaults from): how a sweep of changes of kind types an order,
// sends it and reads what went and what was confirmed.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/WorkAtTop.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/DealReportPresenter.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/FirmLimitPresenter.h"
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::trips {

using reloads::ReferenceReloadsOnDouble;

// A new order's form of `kind` typed as a trader does: the client of the
// short code, the firm's trade account or the first entry of each list (the
// second instrument of several), the `side`, a comment, and the rest
// completed. A transfer goes between two accounts the trader picks, paired or
// not; an index order takes a sum its basket's instrument takes lots of; the
// report leaves every trade account listed (the filter's first entry,
// " (все) ", which no value last used is) and picks the partner's first deal.
inline void TypeInFull(OrderFormWidget& form, const std::string& formClass, int kind, int side, const char* comment)
{
    if (auto* code = form.Control<QLineEdit>(ids::kClientCode); code && code->isVisible() && code->isEnabled())
        ui::testing::Type(form, ids::kClientCode, "MK005");
    std::set<int> listIds;
    for (const reloads::ListUnderTest& l : reloads::ListsOf(formClass, kind)) {
        listIds.insert(l.id);
        auto* combo = form.Control<QComboBox>(l.id);
        if (!combo || !combo->isVisible() || !combo->isEnabled() || combo->count() == 0) continue;
        int at = l.role == reloads::Role::Instrument && combo->count() > 1 ? 1 : 0;
        if (const int f00 = combo->findText("L01-00000F00"); l.role == reloads::Role::Account && f00 >= 0) at = f00;
        ui::testing::Choose(form, l.id, at);
    }
    if (auto* button = form.Control<QAbstractButton>(side); button && button->isVisible() && button->isEnabled())
        ui::testing::Click(form, side);
    if (auto* edit = form.Control<QLineEdit>(ids::kComment); edit && edit->isVisible() && edit->isEnabled())
        ui::testing::Type(form, ids::kComment, comment);
    if (formClass == "CFormOrderTran") {
        if (form.Checked(ids::transfer::kPaired)) ui::testing::Click(form, ids::transfer::kPaired);
        auto* debit = form.Control<QComboBox>(ids::kFirmAccount);
        auto* credit = form.Control<QComboBox>(ids::transfer::kCredit);
        if (debit && credit && credit->count() > 1)
            ui::testing::Choose(form, ids::transfer::kCredit, debit->currentIndex() == 0 ? 1 : 0);
    }
    if (formClass == "CFormOrderIdx") ui::testing::Type(form, ids::idx::kAmount, "1000000");
    if (formClass == "CFormOrderRpsR") {
        ui::testing::Choose(form, ids::report::kAccount, 0);
        if (auto* grid = form.Control<QTableWidget>(ids::report::kGrid); grid && grid->rowCount() > 0)
            grid->selectRow(0);
    }
    reloads::FillTheRest(form, formClass, listIds, kind);
    reloads::CompleteTheForm(form, formClass);
}

struct KindTrips : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
    bool OpensOrderTables() const override { return true; }
    // The stock market's and the derivatives market's orders tables too,
    // which their forms take their defaults from, and the derivatives
    // market's limit tables, which its limit forms show.
    std::vector<const char*> OrderTables() const override
    {
        std::vector<const char*> tables = ReferenceReloadsOnDouble::OrderTables();
        tables.insert(tables.end(), {"STOPORDERS", "SHORDERS", "FO_SHORDERS", "FO_PORTFLIMITS", "FO_DMCASH",
                                     "SECURITIES", "MEMBERSPOSITIONS"});
        return tables;
    }
    // The index order's basket is one instrument of the settings' issue
    // volumes: its form sends one order.
    void SetUp() override
    {
        ReferenceReloadsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
        ASSERT_NE(settings, nullptr);
        settings->Config().Main().mapEmission = {{"KDRE", "1000"}};
    }
    // The session names the firm's derivatives account: the kind lists
    // offer the derivatives market's kinds.
    void EditConfig(testing::TradingConfig& config) override
    {
        ReferenceReloadsOnDouble::EditConfig(config);
        config.group.parameters.emplace_back("MicexDerivativesFirmID", "SPBFUT000");
    }
    // The client of the short code trades on the derivatives market too.
    void EditMarket(testing::MarketData& market) override
    {
        ReferenceReloadsOnDouble::EditMarket(market);
        if (HasFatalFailure()) return;
        Reference(market, "fo_accounts")
            .rows.push_back(reloads::FromUtf8("MK005^L01-00000F00^MK005^Клиент с кратким кодом"));
        for (testing::TableDef& table : market.tables) {
            // The instruments table with the price step the index order's
            // basket is priced with.
            if (table.name == "SECURITIES") {
                table.columns.push_back(testing::ParseColumnDef(reloads::FromUtf8("ETC_MINSTEP^Шаг^10^3^0^T")));
                table.columns.push_back(testing::ParseColumnDef(reloads::FromUtf8("ETC_WAPRICE^Оценка^10^3^0^T")));
            }
            // The positions table names each position's depository account,
            // trade account and instrument, which the limit of uncovered
            // sales is chosen from.
            if (table.name == "MEMBERSPOSITIONS") {
                for (const char* column : {"ETC_DEPACCID^Счет депо^12^0^0^T", "CURRCODE^Торговый счет^12^0^0^T",
                                           "ETC_SECNAME^Инструмент^20^0^0^T"})
                    table.columns.push_back(testing::ParseColumnDef(reloads::FromUtf8(column)));
                for (std::string& row : table.rows) {
                    const std::vector<std::string> f = reloads::FieldsOf(row);
                    row += "^DEPO01^" + (f.size() > 2 ? f[2] : std::string()) + "^" + (f.size() > 1 ? f[1] : "");
                }
            }
        }
    }
    // The index order prices its basket from the last price the terminal
    // shows, which the order's own sale moves on the double: an order is
    // typed again only once the terminal shows the price the double holds.
    void LastPriceSeen()
    {
        const std::int64_t last = group->WithMarket([](testing::Market& m) { return m.LastPrice("TQBR", "KDRE"); });
        ASSERT_GE(last, 0);
        const auto shown = [&] {
            const CTRowSet* rows = services->ServerTable("SECURITIES");
            if (!rows) return false;
            std::lock_guard lock(rows->GetRowsLock());
            bool seen = false;
            rows->ForEachRow([&](const CTRow& row) {
                const std::string* board = row.GetTextByName("ETC_SECBOARD");
                const std::string* code = row.GetTextByName("ETC_SECCODE");
                if (!board || !code || Trim(*board) != "TQBR" || Trim(*code) != "KDRE") return;
                const int decimals = std::atoi(NoBlanks(row.GetDisplayTextByName("ETC_DECIMALS")).c_str());
                std::string digits = std::to_string(last);
                while (static_cast<int>(digits.size()) <= decimals)
                    digits.insert(0, "0");
                const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
                const std::string price = decimals > 0 ? digits.substr(0, point) + "." + digits.substr(point) : digits;
                seen = ExactNumber::Parse(price) == ExactNumber::Parse(NoBlanks(row.GetDisplayTextByName("ETC_LAST")));
            });
            return seen;
        };
        ASSERT_TRUE(QTest::qWaitFor(shown, kWaitMs)) << "the terminal never showed the double's last price " << last;
    }
    // One kind of each family the form's kind list offers, the first listed.
    std::vector<int> OneKindOfEachFamily(OrderFormWidget& form)
    {
        std::vector<int> kinds;
        std::set<std::string> families;
        auto* list = form.Control<QComboBox>(ids::kKind);
        for (int i = 0; list && i < list->count(); ++i) {
            const int kind = list->itemData(i).toInt();
            const std::string family = orders::OrderFormClassForKind(kind, *services);
            if (!family.empty() && families.insert(family).second) kinds.push_back(kind);
        }
        return kinds;
    }
    // The values last used: all others than the orders' own.
    void OtherValuesLastUsed()
    {
        for (const auto& [name, value] : std::map<std::string, std::string>{{"BuySell", "B"},
                                                                            {"StopCondition", "G"},
                                                                            {"ImmCancel", " "},
                                                                            {"MarketLimit", "M"},
                                                                            {"MMaker", "M"},
                                                                            {"ClientCode", "D02"},
                                                                            {"StopAction", "A"},
                                                                            {"FirmAccount", "L01-00000F02"},
                                                                            {"Account", "MC0000100000"},
                                                                            {"ISIN", "GRZ4"},
                                                                            {"SecurityKey", "TQBRKDRE        "}})
            services->SetLastUsedValue(name, value);
        // A buyer's last order was a sale.
        if (buys) services->SetLastUsedValue("BuySell", "S");
    }
    // Every kind the kind list offers, typed in full, switched to every kind
    // its form lists (or only to `through`) and back, and sent.
    void TripEveryKind(std::optional<int> through);
    // Whether the trader buys where he chooses a side (he sells unless so).
    bool buys = false;
    // A new order of the kind as the trader types it, the values last used
    // being others: he chooses the first trade account or one of each list,
    // the client of the short code, sells (or buys), types a comment and completes the
    // rest. The form, or null.
    OrderFormWidget* Typed(int kind)
    {
        OtherValuesLastUsed();
        OrderFormWidget* form = Open(kind, true);
        if (!form) return nullptr;
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        TypeInFull(*form, formClass, kind, buys ? ids::kBuy : ids::kSell, "TRIP");
        return form;
    }
    // The one order the form sends, as the double read it; none when none went.
    testing::Transaction Sent(OrderFormWidget& form, const std::string& formClass, const std::string& where)
    {
        expected = ReceivedCount(*group);
        const std::vector<testing::Transaction> sent = reloads::SendThroughTheForm(*this, form, formClass, where, true);
        return sent.size() == 1u ? sent[0] : testing::Transaction{};
    }
    // The one order the form sends as the double read it, and the lines of
    // the confirmation the trader answered ("caption<tab>value"; the
    // heading first).
    struct Confirmed {
        testing::Transaction sent;
        std::vector<std::string> lines;
    };
    Confirmed SentConfirmed(OrderFormWidget& form, const std::string& formClass, const std::string& where)
    {
        expected = ReceivedCount(*group);
        Confirmed c;
        const std::vector<testing::Transaction> sent =
            reloads::SendThroughTheForm(*this, form, formClass, where, true, {}, &c.lines);
        if (sent.size() == 1u) c.sent = sent[0];
        return c;
    }
    // Every kind the form's kind list offers, in its order.
    static std::vector<int> KindsListed(OrderFormWidget& form)
    {
        std::vector<int> kinds;
        auto* list = form.Control<QComboBox>(ids::kKind);
        for (int i = 0; list && i < list->count(); ++i)
            kinds.push_back(list->itemData(i).toInt());
        return kinds;
    }
    // The order of the kind typed as Typed types it, and then with a value
    // of the trader's own in every edit the form filled itself (a table's
    // current limit, a margin, a default), every check box set to the state
    // other than the one the form first showed for the kind (the same state
    // at every typing, wherever the form left it: a form that opens with
    // the last order's state types the same order), and the stop condition
    // "<=" where there is one: nothing of it is a default, a table's value
    // or what a fallback would give. The sums and amounts the form computes
    // from the rest are left to it. The form, or null.
    OrderFormWidget* FullyTyped(int kind)
    {
        OrderFormWidget* form = Typed(kind);
        if (!form) return nullptr;
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
            bool numbered = false;
            const int id = edit->objectName().toInt(&numbered);
            if (!numbered || reloads::IsTextField(formClass, id) || reloads::LeftEmpty(formClass, kind, id) ||
                !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || id == ids::kSum ||
                formClass == "CFormOrderIdx")
                continue;
            if (const std::string text = reloads::FromUtf8(edit->text().toStdString()); text != "1" && !text.empty())
                ui::testing::Type(*form, id, "4321");
        }
        // The boxes in the order of their numbers: a box that greys another
        // when set leaves the other as the form left it.
        std::map<int, bool>& targets = fixedChecks[{formClass, kind}];
        std::map<int, QCheckBox*> boxes;
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
            bool numbered = false;
            const int id = box->objectName().toInt(&numbered);
            // The transfer's pairing is the trader's choice of accounts, which Typed makes.
            if (numbered && !(formClass == "CFormOrderTran" && id == ids::transfer::kPaired)) boxes[id] = box;
        }
        for (const auto& [id, box] : boxes) {
            const auto [target, first] = targets.try_emplace(id, !box->isChecked());
            (void)first;
            if (box->isVisible() && box->isEnabled() && box->isChecked() != target->second)
                ui::testing::Click(*form, id);
        }
        if (auto* less = form->Control<QAbstractButton>(kStopLessRadio);
            less && less->isVisible() && less->isEnabled() && !less->isChecked())
            ui::testing::Click(*form, kStopLessRadio);
        return form;
    }
    // The stop condition "<=", of one number in every form that has one.
    static constexpr int kStopLessRadio = 1207;
    // The state FullyTyped sets each check box of a form's kind to.
    std::map<std::pair<std::string, int>, std::map<int, bool>> fixedChecks;
};

// What a confirmation names: its heading and the value of each line, in
// their order (a separator an empty one); the captions a field is shown
// under aside.
inline std::vector<std::string> ValuesOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        values.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return values;
}

// The lines of a confirmation, one a line, for a failure's message.
inline std::string LinesOf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

// The fields in which two transactions differ, with both values.
inline std::string FieldsDiffering(const testing::Transaction& sent, const testing::Transaction& reference)
{
    std::string out;
    for (const auto& [name, value] : reference.fields)
        if (sent.Field(name) != value) out += "\n " + name + ": \"" + sent.Field(name) + "\", not \"" + value + "\"";
    return out;
}

}  // namespace kestra::orderforms::trips
