// Every form with a withdrawal button, opened by F4 on an active order of
// the demo client in the terminal as main puts it together: "&СНЯТЬ" asks
// its question, and the question is cancelled with Esc, with the trading
// double reconnected while it is open (the reference reload's notice comes
// inside the question), after it (the notice comes after the Esc), or not
// at all. The form is left as the change it was, the refill after a reload
// too: the action it shows, "ВВОД" and "&СНЯТЬ" with their captions, and
// what is shown. "&СНЯТЬ" then withdraws the order and "ВВОД" changes it,
// and nothing else ever reaches the double. And an RTS order's change,
// whose row gives every value, goes out as it opens.
#include <QAbstractButton>
#include <QApplication>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/WorkAtTop.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tables/CTableData.h"
#include "testing/trading/MarketData.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

// An active order of the demo client in a table the terminal shows, and the
// transactions its withdrawal and its change go out as.
struct ActiveOrder {
    const char* family;
    const char* table;
    const char* numberColumn;
    const char* row;  // UTF-8, added to the table; null: the demo market's own
    const char* number;
    int kind;
    const char* withdrawal;
    const char* change;
    // A transaction whose withdrawal and change share a name tells them by
    // this field's value.
    const char* field = nullptr;
    const char* withdrawalValue = nullptr;
    const char* changeValue = nullptr;
};

const ActiveOrder kRtsOrder = {"RTS",
                               "QUOTE",
                               "ID",
                               "600031^O^B^123^Gazprom^100^1^C01^S01^M1^First^1^L^^^^^^1^^^^O",
                               "600031",
                               13,
                               "WD_ORDER_BY_NUMBER",
                               "CHANGE_ORDER"};

const ActiveOrder kOrders[] = {
    {"stock", "SHORDERS", "ETC_ORDERNO", nullptr, "900001", 0, "WD_ORDER_BY_NUMBER", "CHANGE_ORDER"},
    {"REPO with the central counterparty", "SHORDERS", "ETC_ORDERNO",
     "900011^100600^O^B^EQRP^SU26^650^10^10^L01-00000F00^^10^^MC0000100000", "900011", 22, "WD_ORDER_BY_NUMBER",
     "CHANGE_CCP_REPO_ORDER"},
    {"addressed REPO with the central counterparty", "SHORDERS", "ETC_ORDERNO",
     "900012^100700^O^B^PTRC^SU28^650^10^10^L01-00000F00^^10^^MC0000100000", "900012", 23, "WD_NEGDEAL",
     "CHANGE_CCP_REPO_NEGDEAL"},
    {"REPO with a basket", "SHORDERS", "ETC_ORDERNO",
     "900013^100800^O^B^FBCB^GCOLLATERAL^650^10^10^L01-00000F00^^10^^MC0000100000", "900013", 24, "WD_NEGDEAL",
     "CHANGE_BKT_REPO_NEGDEAL"},
    {"negotiated deal", "SENDNEGDEALS", "ETC_ORDERNO",
     "800021^100900^O^S^PSEQ^SU27^F0001^N21^Y1^10150^3^^^^^^L01-00000F00", "800021", 16, "WD_NEGDEAL",
     "CHANGE_NEGDEAL"},
    kRtsOrder,
    {"derivatives", "FO_SHORDERS", "ETC_ORDERNO", "700041^101000^O^B^FOBR^KDRZ4^150^2^L01-00000F00^MC0000100000",
     "700041", 44, "WD_ORDER_BY_NUMBER", "CHANGE_ORDER"},
    {"FORTS", "FUTORDER", "ID_ORD", "500001^100000^O^KDZ4^D01^B^1500^1^1^^", "500001", 34, "WD_ORDER_BY_NUMBER",
     "CHANGE_ORDER"},
    {"FORTS option exercise", "FUTEXPORDER", "ID_ORD", "500005^100000^O^KDZ4^D01^1^", "500005", 35,
     "OPT_CHANGE_EXPIRATION", "OPT_CHANGE_EXPIRATION", "Operation", "11", "12"},
    {"FORTS stop", "FUTSTOPORDERS", "ID_ORD", "500002^100000^O^KDZ4^D01^B^L^1490^1500^1^20991231^", "500002", 36,
     "WD_STOP_ORDER", "CHANGE_STOP_ORDER"},
    {"FORTS addressed", "FUTSENTADDRORDER", "ID_ORD", "500003^100000^O^KDZ4^D01^B^1500^1^F0001^", "500003", 37,
     "WD_ORDER_BY_NUMBER", "CHANGE_ORDER"},
    {"FORTS multi-leg", "FUTSENTMULTILEGORDERS", "ID_ORD", "500004^100000^O^KDRP^D01^B^1500^5^1^F0001^", "500004", 38,
     "WD_ORDER_BY_NUMBER", "CHANGE_MULTILEG_ORDER"},
};

// When the reference tables are reloaded around the cancelled question.
enum class Reload { InTheQuestion, AfterTheQuestion, None };

// The orders of the options' exercise: a table the demo market has not.
testing::TableDef ExerciseOrders()
{
    testing::TableDef table;
    table.name = "FUTEXPORDER";
    table.description = FromUtf8("Заявки на исполнение опционов ФОРТС");
    for (const char* column : {"ID_ORD^Номер^12^1^1^T", "MOMENT^Время^6^5^0^T", "STATUS^Состояние^1^OrderStatus^0^T",
                               "ISIN^Инструмент^25^0^0^T", "KOD^Торговый счет^3^0^0^T",
                               "AMOUNT^Кол-во контрактов^10^1^0^T", "COMMENT^Примечание^20^0^0^T"})
        table.columns.push_back(testing::ParseColumnDef(FromUtf8(column)));
    return table;
}

// A firm's staff member, to whom every family's forms are open; after the
// cancelled withdrawal the trader presses "ВВОД" or "&СНЯТЬ".
struct CancelledWithdrawal : ReferenceReloadsOnDouble,
                             ::testing::WithParamInterface<std::tuple<ActiveOrder, int, Reload>> {
    bool Firm() const override { return true; }
    void EditMarket(testing::MarketData& market) override
    {
        ReferenceReloadsOnDouble::EditMarket(market);
        if (std::string(Active().table) == "FUTEXPORDER") market.tables.push_back(ExerciseOrders());
        if (!Active().row) return;
        for (auto& table : market.tables)
            if (table.name == Active().table) table.rows.push_back(FromUtf8(Active().row));
    }
    void SetUp() override
    {
        ReferenceReloadsOnDouble::SetUp();
        if (HasFatalFailure()) return;
        // The login's own reference notice is handled, and its refill done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.Refilled(1); }, kWaitMs));
    }
    static const ActiveOrder& Active() { return std::get<0>(GetParam()); }
    static int Button() { return std::get<1>(GetParam()); }
    static Reload Reloaded() { return std::get<2>(GetParam()); }
    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    COrderFrame* Window() { return window->Window(); }
    OrderFormWidget* Form()
    {
        COrderFrame* w = Window();
        return w && w->GetFormView() ? dynamic_cast<OrderFormWidget*>(w->GetFormView()->GetForm()) : nullptr;
    }
    // F4 on the order's row of its table's window, as the trader gives it:
    // the form on the order's change.
    OrderFormWidget* ChangeTheOrder()
    {
        const ActiveOrder& o = Active();
        app->ShowTableWindow(o.table);
        int line = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                tablewindows::CBrokerDoc* doc = Doc(o.table);
                if (!doc || !Model(o.table)) return false;
                CTableData* t = doc->GetTable();
                std::lock_guard lock(t->GetRowsLock());
                for (int i = 0; i < t->GetView().GetCount() && line < 0; ++i) {
                    const std::string* cell =
                        t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i))->GetTextByName(o.numberColumn);
                    if (cell && Trim(*cell) == o.number) line = i;
                }
                return line >= 0 && Model(o.table)->rowCount() > line;
            },
            kWaitMs))
            << o.table << " shows no order " << o.number;
        if (line < 0) return nullptr;
        QApplication::setActiveWindow(Frame());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Frame()));
        app->ActivateDocument(Doc(o.table));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == Doc(o.table)->GetFrame(); }, kWaitMs));
        ui::GridView* grid = Doc(o.table)->GetView()->GetGrid();
        grid->setCurrentIndex(grid->model()->index(line, 1));
        grid->setFocus();
        // An order window left from before shows a new order (a change is sent, or withdrawn).
        if (Window()) {
            EXPECT_EQ(Window()->Order()->GetAction(), orders::kActionEnter);
        }
        QTest::keyClick(grid, Qt::Key_F4);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Window() && Window()->Order()->GetAction() == orders::kActionChange && Form(); }, kWaitMs))
            << "F4 opened no form";
        OrderFormWidget* form = Form();
        if (!form) return nullptr;
        EXPECT_EQ(Window()->Order()->GetKind(), o.kind);
        EXPECT_EQ(Window()->Order()->GetAction(), orders::kActionChange);
        return form;
    }
    // The form's mode: the action it shows, the caption of each of its
    // buttons, and the controls it shows.
    static std::string ModeOf(OrderFormWidget& form)
    {
        std::string mode = "action \"" + form.Text(ids::kAction) + "\"";
        for (auto [id, button] : NumberedControls<QAbstractButton>(form))
            if (!button->isCheckable())
                mode += "\n button " + std::to_string(id) + " \"" + FromUtf8(button->text().toStdString()) + "\"";
        mode += "\n shown";
        for (auto [id, control] : NumberedControls<QWidget>(form))
            if (control->isVisibleTo(&form)) mode += " " + std::to_string(id);
        return mode;
    }
    // The reconnect, with every row of the reference answer kept in reverse
    // order, and its notice come.
    void ReconnectAndAwaitTheNotice()
    {
        const unsigned had = notices.Count();
        for (const char* block : kChanging) {
            std::vector<std::string> rows = v1[block];
            std::reverse(rows.begin(), rows.end());
            ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows(block, rows); }))
                << block;
        }
        ASSERT_TRUE(Frame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.Count() > had; }, kWaitMs))
            << "the reload's notice never came";
    }
    // The names of the transactions the double received since `from`.
    std::vector<std::string> NamesSince(std::size_t from)
    {
        std::vector<std::string> names;
        for (const testing::Transaction& t : ParsedByDouble(*group, from))
            names.push_back(t.name);
        return names;
    }
    // An order of another window, sent after the form's: what the form sent
    // before it has reached the double once it has.
    void SendAnOrderAfter(std::size_t mark)
    {
        orders::COrderData o(*services);
        o.SetKind(0);
        for (auto [name, value] :
             std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "L01-00000F00"},
                                                                        {"Account", "MC0000100000"},
                                                                        {"BuySell", "B"},
                                                                        {"MarketLimit", "M"},
                                                                        {"ImmCancel", " "},
                                                                        {"MMaker", " "},
                                                                        {"SecurityKey", "TQBRVLZV        "},
                                                                        {"Volume", "1"}})
            o.SetParam(name, std::string_view(value));
        ASSERT_EQ(orders::SendOrder(o, orders->Sender(), false), orders::SendResult::Sent);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<testing::Transaction> read = ParsedByDouble(*group, mark);
                return std::any_of(read.begin(), read.end(), [](const testing::Transaction& t) {
                    return t.name == "ORDER" && t.Trimmed("Code") == "VLZV";
                });
            },
            kWaitMs))
            << "the order sent after never came";
    }
};

TEST_P(CancelledWithdrawal, LeavesTheChangeFormWhoseButtonsDoWhatTheySay)
{
    const ActiveOrder& o = Active();
    OrderFormWidget* form = ChangeTheOrder();
    ASSERT_NE(form, nullptr);
    // The change the trader means: another quantity.
    if (auto* quantity = form->Control<QLineEdit>(ids::kQuantity); quantity && quantity->isEnabled())
        ui::testing::Type(*form, ids::kQuantity, "2");
    FillTheRest(*form, orders::OrderFormClassForKind(o.kind, *services), {}, o.kind);
    const std::string before = ModeOf(*form);
    ASSERT_TRUE(form->Control<QAbstractButton>(ids::kWithdraw)->isVisible()) << before;
    ASSERT_TRUE(form->Control<QAbstractButton>(ids::kSend)->isEnabled()) << ProblemLine(*form);
    const std::size_t mark = ReceivedCount(*group);
    const std::uint64_t load = Store().GetReferenceLoad();

    std::string question;
    script.OnDialog(IDD_SUBMIT, [this, &question](ui::Dialog& d) {
        if (auto* heading = d.Control<QWidget>(IDC_SUBMIT_HEADING))
            question = FromUtf8(heading->property("text").toString().toStdString());
        if (Reloaded() == Reload::InTheQuestion) ReconnectAndAwaitTheNotice();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    ui::testing::Click(*form, ids::kWithdraw);
    EXPECT_EQ(question.rfind(W("Снятие - "), 0), 0u) << question;
    ASSERT_EQ(Form(), form);
    EXPECT_EQ(Window()->Order()->GetAction(), orders::kActionChange);
    EXPECT_EQ(ModeOf(*form), before) << ProblemLine(*form);
    if (Reloaded() == Reload::AfterTheQuestion) ReconnectAndAwaitTheNotice();
    if (Reloaded() != Reload::None) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.Refilled(load + 1); }, kWaitMs))
            << "the form was never refilled";
    }
    ASSERT_EQ(Form(), form);
    EXPECT_EQ(Window()->Order()->GetAction(), orders::kActionChange);
    EXPECT_EQ(ModeOf(*form), before) << ProblemLine(*form);

    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDOK); });
    ASSERT_TRUE(form->Control<QAbstractButton>(Button())->isVisible());
    ui::testing::Click(*form, Button());
    SendAnOrderAfter(mark);
    EXPECT_EQ(NamesSince(mark),
              (std::vector<std::string>{Button() == ids::kWithdraw ? o.withdrawal : o.change, "ORDER"}));
    if (o.field) {
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, mark);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read[0].Trimmed(o.field), Button() == ids::kWithdraw ? o.withdrawalValue : o.changeValue)
            << read[0].text;
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CancelledWithdrawal,
                         ::testing::Combine(::testing::ValuesIn(kOrders), ::testing::Values(ids::kSend, ids::kWithdraw),
                                            ::testing::Values(Reload::InTheQuestion, Reload::AfterTheQuestion,
                                                              Reload::None)),
                         [](const ::testing::TestParamInfo<std::tuple<ActiveOrder, int, Reload>>& info) {
                             const Reload reload = std::get<2>(info.param);
                             return "Kind" + std::to_string(std::get<0>(info.param).kind) +
                                    (std::get<1>(info.param) == ids::kSend ? "Changed" : "Withdrawn") +
                                    (reload == Reload::InTheQuestion      ? "ReloadInTheQuestion"
                                     : reload == Reload::AfterTheQuestion ? "ReloadAfterTheQuestion"
                                                                          : "NoReload");
                         });

// F4 on an active RTS order opens its change ready to go, as the order's row
// gives every value it needs: "ВВОД" is enabled as the form opens, before
// anything is typed, and sends the change of that order.
struct OpenedByF4 : CancelledWithdrawal {};

TEST_P(OpenedByF4, TheChangeGoesOutAsTheFormOpens)
{
    const ActiveOrder& o = Active();
    OrderFormWidget* form = ChangeTheOrder();
    ASSERT_NE(form, nullptr);
    auto* send = form->Control<QAbstractButton>(ids::kSend);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isEnabled()) << ProblemLine(*form);
    const std::size_t mark = ReceivedCount(*group);
    script.OnDialog(IDD_SUBMIT, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDOK); });
    ui::testing::Click(*form, ids::kSend);
    SendAnOrderAfter(mark);
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, mark);
    ASSERT_EQ(NamesSince(mark), (std::vector<std::string>{o.change, "ORDER"}));
    EXPECT_NE(read[0].text.find(o.number), std::string::npos) << read[0].text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rts, OpenedByF4,
                         ::testing::Values(std::tuple<ActiveOrder, int, Reload>{kRtsOrder, ids::kSend, Reload::None}),
                         [](const ::testing::TestParamInfo<std::tuple<ActiveOrder, int, Reload>>& info) {
                             return "Kind" + std::to_string(std::get<0>(info.param).kind);
                         });

}  // namespace
}  // namespace kestra::orderforms::reloads
