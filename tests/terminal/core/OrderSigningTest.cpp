/*
 * Checks how an order's name and text become what is sent: plain text, text signed by one of two
 * methods, or nothing when signing fails. A signed order takes the next order number, puts number,
 * name and text into one fixed-width block and signs that block, so the expected contents follow
 * from a counter set to 41. Switches, journal and user interface are in-memory doubles that the
 * signing code changes or reports to, while the signers that succeed work on a key and certificate
 * written to a temporary directory. The last test follows the notice that gathers what a failed
 * signing said until it is answered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/SignerErrors.h"
#include "terminal/core/SignerStore.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/TestCertificates.h"

namespace kestra {
namespace {

// The block is six digits of the incremented number, the name padded or cut to 24 characters, then
// the text unchanged. From 1234567 the next number is 1234568, of which the last six digits,
// 234568, are kept.
TEST(SignedData, NumberNameAndTextAreFixedWidth)
{
    struct Case {
        std::int64_t before;
        std::string name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {41, "ORDER", "X", "000042ORDER" + std::string(19, ' ') + "X"},
        {1234567, "ORDER", "X", "234568ORDER" + std::string(19, ' ') + "X"},
        {999999, "N", "", "000000N" + std::string(23, ' ')},
        {0, std::string(30, 'A'), "T;1", "000001" + std::string(24, 'A') + "T;1"},
        {5, std::string(24, 'B'), "", "000006" + std::string(24, 'B')},
    };
    for (const Case& c : cases) {
        OrderNumberCounter counter;
        counter.Set(c.before);
        EXPECT_EQ(BuildSignedData(counter, c.name, c.text), c.expected);
        // Only the printed number is cut to six digits. After 999999 the block says 000000 while
        // the counter itself holds 1000000.
        EXPECT_EQ(counter.Current(), c.before + 1);
    }
}

// Next() increments first and returns the new value, so a parameter of 41 makes 42 the first
// number used. Text that holds no number sets the counter to 0 instead of leaving the 42 in place,
// and a leading space is skipped.
TEST(SignedData, OrderNumberComesFromTheSessionParameter)
{
    OrderNumberCounter counter;
    counter.SetFromText("41");
    EXPECT_EQ(counter.Next(), 42);
    counter.SetFromText("junk");
    EXPECT_EQ(counter.Current(), 0);
    counter.SetFromText(" 7");
    EXPECT_EQ(counter.Current(), 7);
}

// SwitchSignTransOff clears the same flag that SignTransOn reads, so a switch-off made during one
// order is seen by the next order composed with the same services.
class Switches : public SigningSwitches {
public:
    bool messagePro = false;
    bool signTrans = false;
    bool MessageProSigningOn() const override { return messagePro; }
    bool SignTransOn() const override { return signTrans; }
    void SwitchSignTransOff() override { signTrans = false; }
};

class Journal : public JournalSink {
public:
    std::vector<std::pair<int, std::string>> records;
    void AddJournalRecord(int type, const std::string& text) override { records.emplace_back(type, text); }
};

// Errors and messages go into separate lists, so their order relative to each other is lost here;
// the SigningNotice test checks that order.
class Ui : public SigningUi {
public:
    std::vector<std::string> errors, messages;
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// Fails with a settable code and leaves the output empty. The call count lets a test tell a signer
// that failed from one that was never asked.
class FailingSigner : public CertificateSigner {
public:
    int code = signer_error::kCertificateExpired;
    int calls = 0;
    int Sign(std::string_view, std::string& der) override
    {
        ++calls;
        der.clear();
        return code;
    }
};

// The directory is declared first and so destroyed last, after the signers that were given paths
// inside it.
struct Rig {
    test::TempDir dir;
    test::TestIdentity id = test::MakeIdentity("Trader");
    OrderNumberCounter orderNumber;
    Switches switches;
    CMessageProSigner messagePro{MessageProEnvironment{}};
    FailingSigner failing;
    Journal journal;
    Ui ui;
    std::unique_ptr<StoreCertificateSigner> storeSigner;

    // The key and the certificate share a base name, and the store receives only the directory.
    // Setting the counter to 41 makes the first signed order carry 000042, which kExpectedData
    // relies on.
    Rig()
    {
        test::WriteKeyPem(dir / "trader.key", id.key.get());
        test::WriteCertificatePem(dir / "trader.pem", id.certificate.get());
        storeSigner = std::make_unique<StoreCertificateSigner>(CertificateStore(dir.path()), nullptr, nullptr);
        orderNumber.Set(41);
    }
    // Only the second method's signer differs between tests. The result refers to the rig's own
    // members, so the rig must outlive it, and changes made while signing can be read back from
    // the rig.
    OrderSigningServices Services(CertificateSigner& second)
    {
        return {orderNumber, switches, messagePro, second, journal, ui};
    }
};

const std::string kText = "TRANS_ID=5;ACTION=NEW_ORDER;";
// ORDER has 5 characters, so 19 spaces fill the name field to 24 and the text starts after 30
// characters.
const std::string kExpectedData = "000042ORDER" + std::string(19, ' ') + kText;

// Takes the signed text apart in reverse: prefix, base64, then a signature that must verify
// against the given certificate and yield the expected block. A failed ASSERT here returns from
// this helper only; the calling test goes on.
void ExpectSignedOrder(const std::string& frameText, std::string_view prefix, X509* certificate)
{
    ASSERT_EQ(frameText.substr(0, prefix.size()), prefix);
    const std::string base64 = frameText.substr(prefix.size());
    // The base64 must be one unbroken run, so an encoder that wraps its lines would fail here.
    EXPECT_EQ(base64.find_first_of("\r\n "), std::string::npos);
    std::string content;
    EXPECT_TRUE(test::VerifySignedData(test::DecodeBase64(base64), certificate, content));
    EXPECT_EQ(content, kExpectedData);
}

// With both switches off the name and text are joined by a single space, without padding, and no
// order number is used up.
TEST(OrderSigning, UnsignedOrderIsPlainAndKeepsTheNumber)
{
    Rig rig;
    auto services = rig.Services(rig.failing);
    const OrderText t = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(t.kind, OrderTextKind::Plain);
    EXPECT_EQ(t.text, "ORDER " + kText);
    EXPECT_EQ(rig.orderNumber.Current(), 41);
    EXPECT_TRUE(rig.journal.records.empty());
}

TEST(OrderSigning, FirstMethodSignsBehindItsPrefix)
{
    Rig rig;
    ASSERT_TRUE(rig.messagePro.Setup((rig.dir / "trader.key").string(), (rig.dir / "trader.pem").string()));
    rig.switches.messagePro = true;
    rig.switches.signTrans = true;  // the first method is asked first
    auto services = rig.Services(rig.failing);
    const OrderText t = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(t.kind, OrderTextKind::Signed);
    ExpectSignedOrder(t.text, "<SMEPRO> ", rig.id.certificate.get());
    // The second method is on as well but is not asked once the first has signed.
    EXPECT_EQ(rig.failing.calls, 0);
    EXPECT_TRUE(rig.ui.errors.empty());
}

// A number taken for a failed signing stays used, so the next attempt would carry 43. Unlike the
// second method, this one is left switched on after a failure.
TEST(OrderSigning, FirstMethodFailureSendsNothingAndStaysOn)
{
    Rig rig;  // no set-up: no signing context
    rig.switches.messagePro = true;
    auto services = rig.Services(rig.failing);
    const OrderText t = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(t.kind, OrderTextKind::SigningFailed);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(rig.orderNumber.Current(), 42);  // not given back
    EXPECT_TRUE(rig.switches.messagePro);
    EXPECT_EQ(rig.ui.errors, std::vector<std::string>{W("Библиотека не инициализирована")});
    ASSERT_EQ(rig.journal.records.size(), 1u);
    EXPECT_EQ(rig.journal.records[0].first, 1);
    EXPECT_EQ(rig.journal.records[0].second, OrderNotSentJournalText(kText));
    EXPECT_NE(rig.journal.records[0].second.find(kText), std::string::npos);
}

TEST(OrderSigning, SecondMethodSignsWithTheStoreCertificate)
{
    Rig rig;
    rig.switches.signTrans = true;
    auto services = rig.Services(*rig.storeSigner);
    const OrderText t = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(t.kind, OrderTextKind::Signed);
    ExpectSignedOrder(t.text, "<SIGNED> ", rig.id.certificate.get());
    EXPECT_TRUE(rig.switches.signTrans);
}

// A failure of the second method has a lasting effect: besides refusing this order it turns the
// method off, so later orders go out unsigned. The signer's code appears in the message as 0xa,
// and the journal gets the switch-off record before the record of the unsent order.
TEST(OrderSigning, SecondMethodFailureSwitchesOffAndJournals)
{
    Rig rig;
    rig.switches.signTrans = true;
    auto services = rig.Services(rig.failing);
    const OrderText t = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(t.kind, OrderTextKind::SigningFailed);
    EXPECT_EQ(t.text, "");
    EXPECT_FALSE(rig.switches.signTrans);
    EXPECT_EQ(rig.orderNumber.Current(), 42);
    EXPECT_EQ(rig.ui.messages, std::vector<std::string>{W(
                                   "Невозможно подписать заявку.\nОшибка 0xa: Срок действия сертификата уже истек.")});
    EXPECT_EQ(rig.ui.errors,
              std::vector<std::string>{W("Ошибка при отправке подписанной заявки. Подпись заявок отключена")});
    const std::vector<std::pair<int, std::string>> expected = {
        {2, W("Ошибка при подписывании. Подписывание отключено!")},
        {1, OrderNotSentJournalText(kText)},
    };
    EXPECT_EQ(rig.journal.records, expected);

    // Switched off: the next order goes unsigned and does not touch the number.
    const OrderText next = ComposeOrderText(services, "ORDER", kText);
    EXPECT_EQ(next.kind, OrderTextKind::Plain);
    EXPECT_EQ(rig.orderNumber.Current(), 42);
}

TEST(OrderSigning, SecondMethodKeepsTheNameWhenSigningFails)
{
    Rig rig;
    rig.switches.signTrans = true;
    auto services = rig.Services(rig.failing);
    std::string io = "ORDER";
    // The string goes in as the order's name and must come back untouched on failure. This call
    // also switches the method off, so the second call returns before reaching signer or counter:
    // one call in all, and the number stays 42.
    EXPECT_FALSE(SignOrderCapicom(services, io, kText));
    EXPECT_EQ(io, "ORDER");
    // Off: nothing happens at all.
    io = "ORDER";
    EXPECT_FALSE(SignOrderCapicom(services, io, kText));
    EXPECT_EQ(rig.failing.calls, 1);
    EXPECT_EQ(rig.orderNumber.Current(), 42);
}

// What a failed signing says is kept for the box of the action whose order
// it was, the cause first: in the order told, one under the other. The
// notice is pending from the failure until that box is answered; before a
// send, what an earlier signing said and nobody took is let go, but never a
// notice that still stands.
TEST(SigningNotice, KeepsWhatTheSigningSaidAndStandsUntilAnswered)
{
    Rig rig;
    rig.switches.signTrans = true;
    SigningNotice notice;
    // The notice is passed where the other tests pass the Ui double, so errors and messages land
    // in one text in the order they were told.
    OrderSigningServices services{rig.orderNumber, rig.switches, rig.messagePro, rig.failing, rig.journal, notice};
    EXPECT_FALSE(notice.Pending());
    EXPECT_EQ(ComposeOrderText(services, "ORDER", kText).kind, OrderTextKind::SigningFailed);
    const std::string told = W("Невозможно подписать заявку.\nОшибка 0xa: Срок действия сертификата уже истек.\n"
                               "Ошибка при отправке подписанной заявки. Подпись заявок отключена");
    EXPECT_EQ(notice.Told(), told);
    EXPECT_FALSE(notice.Pending()) << "pending before the send said it failed";
    // Gathering text does not make a notice pending. The test plays the sender here and marks the
    // failure itself.
    notice.Failed();
    EXPECT_TRUE(notice.Pending());
    notice.Forget();
    EXPECT_EQ(notice.Told(), told) << "a standing notice was let go";
    notice.Answered();
    EXPECT_FALSE(notice.Pending());
    EXPECT_EQ(notice.Told(), "");

    // Nothing is pending now, so the same Forget() that kept the standing notice above clears this
    // text.
    notice.ShowError("left over");
    notice.Forget();
    EXPECT_EQ(notice.Told(), "");
}

}  // namespace
}  // namespace kestra
