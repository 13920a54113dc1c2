// The RTS, firm-limit, swap and money-transfer forms in the terminal as main
// puts it together, logged in to the trading-server double: each order is
// entered on its form and reaches the double as its transaction text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/FirmLimitForms.h"
#include "terminal/orderforms/RtsOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/SwapConfirmDlg.h"
#include "terminal/orderforms/SwapOrderForms.h"
#include "terminal/orderforms/TransferForms.h"
#include "terminal/orderforms/presenters/FirmLimitPresenter.h"
#include "terminal/orderforms/presenters/RtsOrderPresenter.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"

namespace kestra::orderforms {
namespace {

struct FormsOnDouble : OrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        Reference(market, "rts_securities").rows = {"RTSQ^RTS^GAZP^Gazprom^1^0.01^2^100000^184000^100^123^USD^DCC^USD"};
        Reference(market, "rts_accounts").rows = {"C01^M1^First^S01^USD^DCC"};
        Reference(market, "rts_paycond").rows = {"1^USD"};
        Reference(market, "tags").rows = {"USD^A^BA1^Main"};
        Reference(market, "currency").rows = {"USD^Dollar^^"};
        testing::ReferenceBlock& securities = Reference(market, "securities");
        securities.rows.push_back(
            cp1251::FromUtf8("CETS^Валюта^USD000TODTOM^USDRUB_TOD^1000^0.0001^4^100000^184000^1^0.0150"));
        testing::ReferenceBlock& accounts = Reference(market, "accounts");
        accounts.rows.push_back("MC0000100000^Demo^POS01^C^^^");
        accounts.rows.push_back("MC0000100000^Demo^POS02^C^^^");
        // The client's own trade account beside the demo's client account, with their position codes.
        accounts.rows.push_back("MC0000100000^Demo^L01+00000F00^1^P1^^");
        Reference(market, "boards").rows.push_back(cp1251::FromUtf8("TRAN^Перевод средств^N^1"));
        securities.rows.push_back(cp1251::FromUtf8("TRAN^Перевод средств^RUB^Рубли^1^1^0^100000^184000^1^1"));
        for (auto& table : market.tables)
            if (table.name == "SECURITIES")
                table.columns.push_back(testing::ParseColumnDef("ETC_BASEPRICE^Base^10^0^0^T"));
    }

    // What the double answers to an order text again.
    std::string Answer(const std::string& command)
    {
        return group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", command.substr(1)); });
    }
};

// A firm's staff member, who may change the firm's limits.
struct FirmFormsOnDouble : FormsOnDouble {
    void EditConfig(testing::TradingConfig& config) override { AsFirmUser(config); }

    // "Изменение ограничений фирмы..." chosen as the trader chooses it: the
    // limit form it opened (null, with a failure, when it opened none).
    OrderFormWidget* FirmLimitFromTheMenu()
    {
        if (!app->OnCmdMsg(33283)) {
            ADD_FAILURE() << "the command did not run";
            return nullptr;
        }
        COrderFrame* frame = window->Window();
        auto* form = frame ? dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm()) : nullptr;
        if (!form || form->FormId() != 450) {
            ADD_FAILURE() << "the command opened no limit form";
            return nullptr;
        }
        return form;
    }
};

// "Новая заявка РТС..." of the running terminal opens the RTS form.
TEST_F(FormsOnDouble, RtsOrderFromItsForm)
{
    ASSERT_TRUE(app->OnCmdMsg(32918));
    COrderFrame* frame = window->Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    EXPECT_EQ(frame->Order()->GetKind(), 13);
    auto* form = dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kRtsOrderFormId);
    EXPECT_EQ(form->Text(ids::kSecurity), "GAZP - RTS - Gazprom");
    // The quantity takes digits only, the price at most five decimals.
    ui::testing::Type(*form, ids::kPrice, "12.5000001");
    EXPECT_EQ(form->Text(ids::kPrice), "12.50000");
    ui::testing::Type(*form, ids::kPrice, "12.5");
    ui::testing::Type(*form, ids::kQuantity, "1x0");
    EXPECT_EQ(form->Text(ids::kQuantity), "10");
    EXPECT_EQ(form->Text(ids::kSum), "125.00000");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    const std::string golden = std::string("orORDER ") + "B" + "0000000123" + "GAZP   " + "0000000000" + "       " +
                               "0000000001250000" + "0000000000000010" + "1" + std::string(11, ' ') +
                               std::string(20, ' ') + "0000000C01" + "S01    " + "001" + "001" + "  " + "001" + "000" +
                               std::string(42, '0');
    EXPECT_EQ(OrderTexts()[0], golden);
    ExpectReadOne(*group, {{"Type", "B"}, {"Price", "0000000001250000"}, {"Qty", "0000000000000010"}});
    EXPECT_EQ(Answer(golden), "OKK\n");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(FormsOnDouble, FirmLimitChangeFromItsForm)
{
    OrderFormWidget* form = Open(26);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), 450);
    EXPECT_EQ(form->Text(ids::limits::kCurrency), "Dollar");
    EXPECT_EQ(form->Text(ids::limits::kTag), "Main (A)");
    EXPECT_EQ(form->Text(ids::limits::kLimit), "0");
    ui::testing::Type(*form, ids::limits::kLimit, "-15.01");
    EXPECT_EQ(form->Text(ids::limits::kLimit), "1501") << "digits only";
    ui::testing::Click(*form, ids::limits::kAllowBreach);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    const std::string golden = "ooSET_LIMIT2 USD A   BA1         N00000000000001501Y";
    EXPECT_EQ(OrderTexts()[0], golden);
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok) << read[0].text;
    EXPECT_EQ(read[0].Field("Limit2"), "00000000000001501");
    EXPECT_EQ(read[0].Field("AllowBreach"), "Y");
    EXPECT_EQ(Answer(golden), "OKK\n");
}

// The swap goes out only after its confirmation of both parts.
TEST_F(FormsOnDouble, SwapAfterItsConfirmation)
{
    // The base rate comes from the instrument's row of the server's table,
    // which arrives with a poll after the login's instruments.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto table = Store().FindTable("SECURITIES");
            if (!table || !table->GetRowSet()) return false;
            std::lock_guard lock(table->GetRowsLock());
            return table->GetRowSet()->GetCount() > 0;
        },
        kWaitMs));
    OrderFormWidget* form = Open(42);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kSwapOrderFormId);
    const int swap = IndexOf(*form, ids::kSecurity, "USDRUB_TOD");
    ASSERT_GE(swap, 0);
    ui::testing::Choose(*form, ids::kSecurity, swap);
    EXPECT_EQ(form->Text(ids::swap::kCurrency1), "USD");
    EXPECT_EQ(form->Text(ids::swap::kCurrency2), "RUB");
    ui::testing::Type(*form, ids::kQuantity, "0.5");
    // Whole lots: the point is refused and the number edit drops the leading zero.
    EXPECT_EQ(form->Text(ids::kQuantity), "5") << "whole lots";
    ui::testing::Type(*form, ids::kQuantity, "1");
    ui::testing::Type(*form, ids::kPrice, "0.01501");
    EXPECT_EQ(form->Text(ids::kPrice), "0.0150") << "the instrument's four decimals";
    EXPECT_EQ(form->Text(ids::swap::kFinalRate), "0.0300");
    std::string line1;
    script.OnDialog(IDD_SWAP_CONFIRM, [&](ui::Dialog& d) {
        line1 = static_cast<DlgSwapConfirm&>(d).line1;
        ui::testing::Click(d, ui::IDOK);
    });
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    EXPECT_EQ(line1, W("к ПРОДАЖЕ 1 000 USD за RUB по курсу 0.0150"));
    ASSERT_TRUE(WaitForOrders(1));
    // Account, side, limit, split, fill, place, the instrument, price and
    // volume, the client field, the comment and the market-maker mark.
    const std::string golden = std::string("ooORDER ") + "L01-00000F00" + "B" + "L" + "S" + " " + "P" +
                               "CETSUSD000TODTOM" + "000000150" + "0000000001" + "MC0000100000" + "        " + " ";
    EXPECT_EQ(OrderTexts()[0], golden);
    ExpectReadOne(*group, {{"BuySell", "B"}, {"Price", "000000150"}, {"Volume", "0000000001"}});
    EXPECT_EQ(Answer(golden), "OKK\n");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(FormsOnDouble, MoneyTransferFromItsForm)
{
    OrderFormWidget* form = Open(41);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kPositionTransferFormId);
    ui::testing::Choose(*form, ids::kFirmAccount, 0);
    ui::testing::Choose(*form, ids::transfer::kToPosition, 1);
    EXPECT_EQ(form->Text(ids::transfer::kToCode), "POS02");
    ui::testing::Type(*form, ids::kSum, "15O0");
    EXPECT_EQ(form->Text(ids::kSum), "150");
    ui::testing::Type(*form, ids::kSum, "1500.255");
    EXPECT_EQ(form->Text(ids::kSum), "1500.25") << "the instrument's two decimals";
    ui::testing::Type(*form, ids::kSum, "1500");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    const std::string golden =
        "otTRANSFER POS01       " + std::string("TQBRKDRE        ") + "DEMO00000   " + "0000001500" + "POS02       ";
    EXPECT_EQ(OrderTexts()[0], golden);
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok) << read[0].text;
    EXPECT_EQ(read[0].Field("Qty"), "0000001500");
    EXPECT_EQ(read[0].Trimmed("PartnerAccount"), "POS02");
    EXPECT_EQ(Answer(golden), "OKK\n");
}

// Between two trade accounts of one client: the firm field keeps its twelve
// characters although the login ("DEMO") is shorter than seven, so the
// volume and the second account stand where the server reads them.
TEST_F(FirmFormsOnDouble, AccountTransferFromItsForm)
{
    OrderFormWidget* form = Open(25);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kAccountTransferFormId);
    ASSERT_GE(IndexOf(*form, ids::kSecurity, "Рубли - Перевод средств"), 0);
    ui::testing::Choose(*form, ids::kSecurity, IndexOf(*form, ids::kSecurity, "Рубли - Перевод средств"));
    // With paired accounts shown, the debited account chooses its pair.
    ASSERT_TRUE(form->Control<QCheckBox>(ids::transfer::kPaired)->isChecked());
    const int debit = IndexOf(*form, ids::kFirmAccount, "L01-00000F00");
    ASSERT_GE(debit, 0);
    ui::testing::Choose(*form, ids::kFirmAccount, debit);
    EXPECT_EQ(form->Text(ids::transfer::kCredit), "L01+00000F00");
    ui::testing::Type(*form, ids::kQuantity, "25x0");
    EXPECT_EQ(form->Text(ids::kQuantity), "250");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    // Account, "S", the instrument, the firm, the volume, the comment, the
    // second account, the blanks and the remainder mark.
    const std::string golden = std::string("otCOMPLEX_TRANSFER ") + "L01-00000F00" + "S" + "TRANRUB         " +
                               "DEMO00000   " + "0000000250" + std::string(20, ' ') + "L01+00000F00" +
                               std::string(20, ' ') + std::string(24, ' ') + " ";
    EXPECT_EQ(OrderTexts()[0], golden);
    const std::vector<testing::Transaction> read = ParsedByDouble(*group);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].ok) << read[0].text;
    EXPECT_EQ(read[0].Field("LoginFirm"), "DEMO00000   ");
    EXPECT_EQ(read[0].Field("Volume"), "0000000250");
    EXPECT_EQ(read[0].Trimmed("CPAccount"), "L01+00000F00");
    EXPECT_EQ(Answer(golden), "OKK\n");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// "Изменение ограничений фирмы..." of the running terminal opens the limit
// form; the change sent from it reaches the double.
TEST_F(FirmFormsOnDouble, FirmLimitCommandOpensItsForm)
{
    OrderFormWidget* form = FirmLimitFromTheMenu();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(window->Window()->Order(), nullptr);
    EXPECT_EQ(window->Window()->Order()->GetKind(), 26);
    ui::testing::Type(*form, ids::limits::kLimit, "250");
    ui::testing::Click(*form, ids::limits::kCheckLimit);
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(1));
    const std::string golden = "ooSET_LIMIT2 USD A   BA1         Y00000000000000250N";
    EXPECT_EQ(OrderTexts()[0], golden);
    EXPECT_EQ(Answer(golden), "OKK\n");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The limit takes seventeen digits, more than a double keeps exactly: what
// the trader types is shown, sent and read by the server digit for digit.
TEST_F(FirmFormsOnDouble, ASeventeenDigitLimitGoesOutAsTyped)
{
    const char* const typed[] = {"12345678901234567", "99999999999999999", "10000000000000001"};
    for (std::size_t i = 0; i < std::size(typed); ++i) {
        SCOPED_TRACE(typed[i]);
        OrderFormWidget* form = FirmLimitFromTheMenu();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TypeAtFocus(*form, ids::limits::kLimit, typed[i]));
        EXPECT_EQ(form->Text(ids::limits::kLimit), typed[i]);
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(WaitForOrders(i + 1));
        const std::vector<testing::Transaction> read = ParsedByDouble(*group, i);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_TRUE(read[0].ok) << read[0].text;
        EXPECT_EQ(read[0].Field("Limit2"), typed[i]);
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The confirmation of a seventeen-digit limit shows the whole number: its
// value column is as wide as the value, and nothing of it lies beyond what
// the dialog shows.
TEST_F(FirmFormsOnDouble, TheConfirmationShowsASeventeenDigitLimitWhole)
{
    OrderFormWidget* form = FirmLimitFromTheMenu();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TypeAtFocus(*form, ids::limits::kLimit, "12345678901234567"));
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    bool seen = false;
    script.OnDialog(IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->RowCount(); ++r) {
            if (list->Text(r, 0) != W("Внутреннее ограничение")) continue;
            seen = true;
            const std::string value = list->Text(r, 1);
            EXPECT_EQ(NoBlanks(value), "12345678901234567");
            const QRect cell = list->visualRect(list->model()->index(r, 1));
            const int needed = list->fontMetrics().horizontalAdvance(QString::fromStdString(cp1251::ToUtf8(value)));
            EXPECT_GT(cell.width(), needed) << "the value column cuts the value";
            EXPECT_LE(cell.right(), list->viewport()->width()) << "the value lies beyond the list's edge";
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "part of the value is behind a scroll bar";
        }
        ui::testing::Click(d, ui::IDOK);
    });
    ui::testing::Click(*form, ids::kSend);
    EXPECT_TRUE(seen) << "the confirmation shows no limit";
    ASSERT_TRUE(WaitForOrders(1));
    EXPECT_EQ(ParsedByDouble(*group)[0].Field("Limit2"), "12345678901234567");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Kind 28's limit travels in a field of sixteen digits: its edit takes no
// seventeenth, so the limit is never refused only at the send.
TEST_F(FirmFormsOnDouble, TheHoldingLimitEditTakesSixteenDigits)
{
    auto* form = Open(28);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FormId(), 451);
    ASSERT_TRUE(TypeAtFocus(*form, ids::limits::kLimit, "12345678901234567"));
    EXPECT_EQ(form->Text(ids::limits::kLimit), "1234567890123456");
    // Kind 26's field holds all seventeen.
    form = Open(26);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TypeAtFocus(*form, ids::limits::kLimit, "12345678901234567"));
    EXPECT_EQ(form->Text(ids::limits::kLimit), "12345678901234567");
}

// A second trade account, which a reconnect's reference answer then drops.
struct SecondAccountOnDouble : FirmOrderFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        FirmOrderFormsOnDouble::EditMarket(market);
        Reference(market, "accounts").rows.push_back(cp1251::FromUtf8("MC0000200000^Второй клиент^L01-00000F02^1^^^"));
    }
    bool ServeWithoutTheSecondAccount()
    {
        return group->WithMarket([](testing::Market& m) {
            const testing::ReferenceBlock* accounts = m.Data().FindReference("accounts");
            if (!accounts) return false;
            std::vector<std::string> rows;
            for (const std::string& row : accounts->rows)
                if (row.find("L01-00000F02") == std::string::npos) rows.push_back(row);
            return rows.size() + 1 == accounts->rows.size() && m.ReplaceReferenceRows("accounts", rows);
        });
    }
};

// A firm limit's account chosen on the form that a reconnect's answer no
// longer lists: the form refills its lists as every form does, chooses none
// in its place and names it, and nothing reaches the double; the account
// the trader then chooses goes out.
TEST_F(SecondAccountOnDouble, AFirmLimitsAccountThatLeftIsNamedAndNeverSent)
{
    KeepTheOrderWindowAfterASend();
    OrderFormWidget* form = Open(29);
    ASSERT_NE(form, nullptr);
    auto* accounts = form->Control<QComboBox>(ids::limits::kAccount);
    const int second = accounts->findText("L01-00000F02");
    ASSERT_GE(second, 0);
    ui::testing::Choose(*form, ids::limits::kAccount, second);
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());

    ASSERT_TRUE(ServeWithoutTheSecondAccount());
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    EXPECT_EQ(accounts->findText("L01-00000F02"), -1);
    EXPECT_EQ(accounts->currentIndex(), -1) << "another account was taken: " << accounts->currentText().toStdString();
    EXPECT_NE(form->Text(kProblemLineId).find(W("Счет L01-00000F02 больше не доступен")), std::string::npos)
        << form->Text(kProblemLineId);
    const std::size_t before = OrderTexts().size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u) << "a limit was asked for on an account that left";
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts().size(), before);

    ui::testing::Choose(*form, ids::limits::kAccount, accounts->findText("L01-00000F00"));
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(before + 1));
    EXPECT_EQ(OrderTexts().back(), "ooSET_TRDACC_FULLCOVERED L01-00000F00N");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The firm's positions in roubles and dollars, whose codes the server's
// answer after a reconnect may list otherwise.
struct LimitCodesOnDouble : FirmFormsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        FirmFormsOnDouble::EditMarket(market);
        Reference(market, "tags").rows = {"SUR^EQTV^NC0011100000^", "SUR^EQTV^NC0011100001^", "SUR^EQDB^NC0011100003^",
                                          "SUR^EQDB^NC0011100004^", "USD^EQTV^NC0011100002^"};
        Reference(market, "currency").rows = {cp1251::FromUtf8("SUR^Рубль^^"), "USD^Dollar^^"};
    }
    // The double lists the code `gone` no more; `instead` stands last in its place.
    bool ServeWithTheCodeChanged(const std::string& gone, const std::string& instead)
    {
        return group->WithMarket([&](testing::Market& m) {
            const testing::ReferenceBlock* tags = m.Data().FindReference("tags");
            if (!tags) return false;
            std::vector<std::string> rows;
            for (const std::string& row : tags->rows)
                if (row.find(gone) == std::string::npos) rows.push_back(row);
            if (rows.size() + 1 != tags->rows.size()) return false;
            rows.push_back("SUR^EQDB^" + instead + "^");
            return m.ReplaceReferenceRows("tags", rows);
        });
    }
};

// A firm limit's position code chosen under roubles that leaves the server's
// answer while dollars are shown: back on roubles the code list chooses none,
// never its first entry, the form names the code and nothing reaches the
// double, whatever the trader presses; the code he then picks goes out.
TEST_F(LimitCodesOnDouble, ACodeThatLeftUnderAnotherCurrencyIsNamedAndNothingIsSentUntilTheTraderPicks)
{
    namespace lim = ids::limits;
    KeepTheOrderWindowAfterASend();
    OrderFormWidget* form = FirmLimitFromTheMenu();
    ASSERT_NE(form, nullptr);
    auto* currencies = form->Control<QComboBox>(lim::kCurrency);
    auto* tags = form->Control<QComboBox>(lim::kTag);
    auto* codes = form->Control<QComboBox>(lim::kBankAccount);
    ASSERT_EQ(form->Text(lim::kCurrency), W("Рубль"));
    ui::testing::Choose(*form, lim::kTag, tags->findText("EQDB"));
    ui::testing::Choose(*form, lim::kBankAccount, codes->findText("NC0011100004"));
    ASSERT_EQ(form->Text(lim::kBankAccount), "NC0011100004");
    ui::testing::Choose(*form, lim::kCurrency, currencies->findText("Dollar"));
    ASSERT_EQ(form->Text(lim::kBankAccount), "NC0011100002");

    // The code leaves while dollars are shown; another takes its row's place.
    ASSERT_TRUE(ServeWithTheCodeChanged("NC0011100004", "NC0011100009"));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    ui::testing::Choose(*form, lim::kCurrency, currencies->findText(QString::fromUtf8("Рубль")));
    EXPECT_EQ(form->Text(lim::kTag), "EQDB");
    ASSERT_EQ(codes->count(), 2);
    EXPECT_EQ(codes->findText("NC0011100004"), -1);
    EXPECT_EQ(codes->currentIndex(), -1) << "another code was taken: " << codes->currentText().toStdString();
    EXPECT_EQ(form->Text(kProblemLineId), W("Код позиции NC0011100004 больше не доступен"));
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t before = OrderTexts().size();
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_EQ(script.DropUnused(IDD_SUBMIT), 1u) << "a limit was asked for on a code that left";
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(OrderTexts().size(), before);

    ui::testing::Choose(*form, lim::kBankAccount, codes->findText("NC0011100003"));
    EXPECT_EQ(form->Text(kProblemLineId), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(WaitForOrders(before + 1));
    EXPECT_EQ(OrderTexts().back(), "ooSET_LIMIT2 SUR EQDBNC0011100003N00000000000000000N");
    const std::vector<testing::Transaction> read = ParsedByDouble(*group, before);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].ok) << read[0].text;
    for (const std::string& text : OrderTexts())
        EXPECT_EQ(text.find("NC0011100004"), std::string::npos) << text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
