// What the trader confirms is read from the text that goes, in the terminal
// as main puts it together, logged in to the trading double as a firm's
// staff member whose session offers activation and the derivatives
// market's limits: a stop or non-competitive order with the closing auction
// ticked is confirmed with no activation, for its text carries none; a money
// limit and a declared margin are confirmed once, as typed, and go in
// kopecks.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/WorkAtTop.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/DealReportPresenter.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
#include "terminal/orders/OrderKinds.h"
#include "tests/terminal/orderforms/KindTripsOnDouble.h"

namespace kestra::orderforms::confirmed {
namespace {

using reloads::ReferenceReloadsOnDouble;

struct ConfirmedAsItGoes : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
    bool OpensOrderTables() const override { return true; }
    std::vector<const char*> OrderTables() const override
    {
        std::vector<const char*> tables = ReferenceReloadsOnDouble::OrderTables();
        tables.insert(tables.end(), {"STOPORDERS", "SHORDERS", "FO_SHORDERS", "FO_PORTFLIMITS", "FO_DMCASH"});
        return tables;
    }
    // The session names the firm's derivatives account: the derivatives
    // market's limit kinds are offered.
    void EditConfig(testing::TradingConfig& config) override
    {
        ReferenceReloadsOnDouble::EditConfig(config);
        config.group.parameters.emplace_back("MicexDerivativesFirmID", "SPBFUT000");
    }
    // A new order of the kind as a trader types it: the client's short code,
    // the firm's trade account, the second instrument of a list of several,
    // a sale, a comment, the rest filled. The form, or null.
    OrderFormWidget* Typed(int kind)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        OrderFormWidget* form = Open(kind, true);
        if (!form) return nullptr;
        trips::TypeInFull(*form, orders::OrderFormClassForKind(kind, *services), kind, ids::kSell, "AS IT");
        return form;
    }
    // Every kind the new order's kind list offers, in its order.
    std::vector<int> KindsOffered()
    {
        std::vector<int> kinds;
        OrderFormWidget* form = Typed(0);
        auto* list = form ? form->Control<QComboBox>(ids::kKind) : nullptr;
        for (int i = 0; list && i < list->count(); ++i)
            kinds.push_back(list->itemData(i).toInt());
        return kinds;
    }
    // The closing auction ticked wherever the form offers it; false where
    // it offers no activation at all.
    bool TickTheClosingAuction(OrderFormWidget& form)
    {
        for (int id : {ids::kActivation, ids::kClosingAuction}) {
            auto* box = form.Control<QCheckBox>(id);
            if (!box || !box->isVisible() || !box->isEnabled()) return false;
            if (!box->isChecked()) ui::testing::Click(form, id);
        }
        return true;
    }
    struct Confirmed {
        testing::Transaction sent;
        std::vector<std::string> lines;  // the heading, then "caption<tab>value"
    };
    Confirmed Send(OrderFormWidget& form, int kind, const std::string& where)
    {
        expected = ReceivedCount(*group);
        Confirmed c;
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        const std::vector<testing::Transaction> sent =
            reloads::SendThroughTheForm(*this, form, formClass, where, true, {}, &c.lines);
        if (sent.size() == 1u) c.sent = sent[0];
        return c;
    }
};

std::string LinesOf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

// The lines whose caption is one of `captions` (UTF-8).
std::vector<std::string> Captioned(const std::vector<std::string>& lines, std::initializer_list<const char*> captions)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::string caption = line.substr(0, line.find('\t'));
        for (const char* c : captions)
            if (caption == W(c)) out.push_back(line);
    }
    return out;
}

// A stop order (typed as such, or a plain order with the closing auction
// ticked and then made a stop order in place) and a non-competitive order
// carry no activation in their texts: none is confirmed, and none goes. The
// plain order it was made from carries the closing auction, named once.
TEST_F(ConfirmedAsItGoes, NoActivationIsConfirmedWhereTheTextCarriesNone)
{
    struct Case {
        const char* title;
        int kind;
        int from;  // the kind it was typed as, before its kind was changed; the kind itself when none
        bool activation;
        const char* name;
    } const cases[] = {
        {"a plain order with the closing auction", 0, 0, true, "ORDER"},
        {"a stop order typed with the closing auction", 7, 7, false, "STOP_ORDER"},
        {"a plain order with the closing auction, made a stop order", 7, 0, false, "STOP_ORDER"},
        {"a linked order made from one with the closing auction", 8, 0, false, "BIND_ORDER"},
        {"a non-competitive order typed with the closing auction", 11, 11, false, "AUCTION_MKT_ORDER"},
    };
    int activationsOffered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        OrderFormWidget* form = Typed(c.from);
        ASSERT_NE(form, nullptr);
        activationsOffered += TickTheClosingAuction(*form) ? 1 : 0;
        if (c.from != c.kind) {
            ASSERT_TRUE(ToKind(*window->Window(), c.kind));
            form = Form();
            ASSERT_NE(form, nullptr);
            reloads::FillTheRest(*form, orders::OrderFormClassForKind(c.kind, *services), {}, c.kind);
        }
        const Confirmed confirmed = Send(*form, c.kind, c.title);
        ASSERT_EQ(confirmed.sent.name, c.name) << LinesOf(confirmed.lines);
        const std::vector<std::string> named =
            Captioned(confirmed.lines, {"Время активации", "Активация", "Аукцион закрытия"});
        if (c.activation) {
            EXPECT_EQ(named, std::vector<std::string>{W("Время активации\tАукцион закрытия")})
                << LinesOf(confirmed.lines);
            EXPECT_EQ(confirmed.sent.Field("ActivationType"), "C");
        } else {
            EXPECT_EQ(named, std::vector<std::string>{}) << LinesOf(confirmed.lines);
            EXPECT_EQ(confirmed.sent.fields.count("ActivationType"), 0u) << confirmed.sent.text;
        }
        for (const std::string& line : confirmed.lines) {
            if (c.activation) break;
            EXPECT_EQ(line.find(W("Аукцион закрытия")), std::string::npos) << line;
        }
    }
    // The plain order offers its activation.
    EXPECT_GE(activationsOffered, 1);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Every kind the firm's kind list offers, typed and sent: the double reads
// its text by its own layouts, and every number the confirmation names
// stands in a field the double read (but a sum, a total of lots or their
// pieces, which the confirmation computes from the text's fields, and a
// split order's own figures, which decide its members' texts); no caption is
// shown twice; and no line is a bare code beside its words.
TEST_F(ConfirmedAsItGoes, EveryKindIsConfirmedByWhatTheDoubleReadsOfItsText)
{
    const std::vector<int> kinds = KindsOffered();
    ASSERT_GE(kinds.size(), 30u);
    int sent = 0, numbers = 0;
    for (int kind : kinds) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        OrderFormWidget* form = Typed(kind);
        ASSERT_NE(form, nullptr);
        if (!reloads::See(*form, formClass).sendable) continue;
        const Confirmed confirmed = Send(*form, kind, "kind " + std::to_string(kind));
        if (confirmed.sent.fields.empty()) continue;
        ++sent;
        std::set<std::string> captions;
        for (std::size_t i = 1; i < confirmed.lines.size(); ++i) {
            const std::string& line = confirmed.lines[i];
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos || line == "\t") continue;
            const std::string caption = line.substr(0, tab), value = line.substr(tab + 1);
            EXPECT_TRUE(captions.insert(caption).second) << line << LinesOf(confirmed.lines);
            EXPECT_FALSE(value == "Y" || value == "N") << line << LinesOf(confirmed.lines);
            const bool computed = caption == W("Сумма") || caption == W("Всего лотов") || caption == W("Всего (шт)");
            if (computed || kind == 3 || kind == 4 || kind == 5) continue;
            // A number of the line: its digit groups joined, its point aside.
            std::string digits;
            bool number = !value.empty();
            for (char ch : value) {
                if (ch >= '0' && ch <= '9')
                    digits += ch;
                else if (ch != ' ' && ch != ',' && ch != '-')
                    number = false;
            }
            if (!number || digits.empty()) continue;
            ++numbers;
            const std::size_t first = digits.find_first_not_of('0');
            const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
            const bool read =
                std::any_of(confirmed.sent.fields.begin(), confirmed.sent.fields.end(), [&](const auto& f) {
                    std::string field = f.second;
                    field.erase(std::remove(field.begin(), field.end(), '.'), field.end());
                    return field.find(significant) != std::string::npos;
                });
            EXPECT_TRUE(read) << line << " is in no field the double read of " << confirmed.sent.name << " "
                              << confirmed.sent.text;
        }
    }
    std::printf("confirmed as the double read them: %d of %zu kinds, %d numbers\n", sent, kinds.size(), numbers);
    EXPECT_GE(sent, 30);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The money limit and the declared margin go in kopecks; each is confirmed
// once, under its caption, as the amount the trader typed, with digit groups.
TEST_F(ConfirmedAsItGoes, AMoneyLimitAndADeclaredMarginAreConfirmedOnceAsTyped)
{
    struct Case {
        int kind;
        int edit;
        const char* typed;
        const char* caption;  // UTF-8
        const char* shown;
        const char* wire;
    } const cases[] = {
        {47, ids::fo::kMoneyLimit, "12345,67", "Ограничение", "12 345,67", "0000000001234567"},
        {47, ids::fo::kMoneyLimit, "4321", "Ограничение", "4 321,00", "0000000000432100"},
        {48, ids::fo::kDmRequested, "1000,5", "ДМ заявленная", "1 000,50", "0000000000100050"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed);
        OrderFormWidget* form = Typed(c.kind);
        ASSERT_NE(form, nullptr);
        ui::testing::Type(*form, c.edit, c.typed);
        const Confirmed confirmed = Send(*form, c.kind, std::to_string(c.kind));
        EXPECT_EQ(confirmed.sent.Field("Amount"), c.wire) << confirmed.sent.text;
        EXPECT_EQ(Captioned(confirmed.lines, {c.caption, "Ограничение СЛОП"}),
                  std::vector<std::string>{W(c.caption) + "\t" + c.shown})
            << LinesOf(confirmed.lines);
        // No other line names the amount, in kopecks or otherwise.
        for (const std::string& line : confirmed.lines) {
            const std::string value = NoBlanks(line.substr(line.find('\t') + 1));
            if (line.rfind(W(c.caption) + "\t", 0) == 0) continue;
            EXPECT_EQ(value.find(NoBlanks(c.wire).substr(NoBlanks(c.wire).find_first_not_of('0'))), std::string::npos)
                << line;
        }
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::confirmed
