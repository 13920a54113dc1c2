// The terminal as main puts it together against the trading double, with
// order signing on and the trader's key kept in a file protected by a
// passphrase. The first order of a login session asks for the passphrase
// (masked) and goes signed; the next ones sign without asking; a new login
// asks again. A wrong passphrase or a cancelled prompt is a signing failure:
// the order stays where it was, nothing reaches the double, and the trader
// reads which of the two it was.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/shell/KeyPassphraseDlg.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/orderforms/SigningOnDouble.h"
#include "tests/terminal/orderforms/TypedAtFocus.h"

namespace kestra::orderforms {
namespace {

// The passphrase the key file was protected with, as the tools that protect
// key files take it (UTF-8), and as the trader types it.
const std::string kPassphrase = "пароль 1234";

// The trader's key beside the certificate, protected by the passphrase.
struct ProtectedKeyOnDouble : SigningOnDouble {
    void WriteKey(const std::filesystem::path& file) override
    {
        kestra::test::WriteKeyPem(file, trader.key.get(), kPassphrase);
    }

    // The next passphrase prompt: the trader sees a masked edit, types
    // `typed` (Windows-1251, as the keyboard gives it) and presses `button`.
    void AnswerThePassphrase(const std::string& typed, int button)
    {
        script.OnDialog(shell::IDD_KEY_PASSPHRASE, [this, typed, button](ui::Dialog& d) {
            ++prompts;
            auto* edit = d.Control<QLineEdit>(shell::IDC_KEY_PASSPHRASE);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << "the passphrase shows as it is typed";
            ui::testing::Type(d, shell::IDC_KEY_PASSPHRASE, typed);
            ui::testing::Click(d, button);
        });
    }

    // F2 on KDRE, a buy of `quantity` at the last price typed, Enter, the
    // order confirmed. The order window, or null when none opened.
    COrderFrame* EnterABuy(const std::string& quantity)
    {
        COrderFrame* window = NewOrderOnKdre();
        if (!window) return nullptr;
        auto* form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
        if (!form) return nullptr;
        ui::testing::Click(*form, ids::kBuy);
        EXPECT_TRUE(TypeAtFocus(*form, ids::kPrice, PriceText(Last("KDRE"))));
        EXPECT_TRUE(TypeAtFocus(*form, ids::kQuantity, quantity));
        script.Answer(IDD_SUBMIT, ui::IDOK);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return window;
    }

    // The signed content of an order text the double received, checked
    // against the trader's certificate; nullopt when it is not signed so.
    std::optional<std::string> SignedContent(const std::string& received)
    {
        // "o", the aspect letter, the prefix, the signature.
        if (received.size() < 2 || received.compare(2, kSignedPrefix.size(), kSignedPrefix) != 0) return std::nullopt;
        std::string content;
        if (!kestra::test::VerifySignedData(kestra::test::DecodeBase64(received.substr(2 + kSignedPrefix.size())),
                                            trader.certificate.get(), content))
            return std::nullopt;
        return content;
    }

    // The signed text of an order: six digits of the order number, the
    // transaction name padded to 24 characters, the transaction text.
    void ExpectASignedBuy(const std::string& received)
    {
        const std::optional<std::string> content = SignedContent(received);
        ASSERT_TRUE(content) << "not signed by the trader's key: " << received;
        ASSERT_GT(content->size(), 30u);
        EXPECT_TRUE(std::all_of(content->begin(), content->begin() + 6, [](char c) { return c >= '0' && c <= '9'; }))
            << *content;
        EXPECT_EQ(content->substr(6, 24), "ORDER" + std::string(19, ' '));
        EXPECT_NE(content->find("TQBRKDRE"), std::string::npos) << *content;
    }

    // Reads and closes, one by one as they come, the boxes a failed signing
    // brings, up to the one saying that signing is off; their texts.
    std::vector<std::string> ReadTheSigningBoxes(std::size_t standing)
    {
        const std::string off = W("Ошибка при отправке подписанной заявки. Подпись заявок отключена");
        std::vector<std::string> read;
        while (read.empty() || !read.back().ends_with(off)) {
            if (!QTest::qWaitFor([&] { return boxes.OpenAside().size() > standing; }, kWaitMs)) break;
            read.push_back(boxes.OpenAside()[standing].text);
            boxes.ClickAside(standing);
        }
        return read;
    }

    // A buy of `quantity` entered on the form goes out signed, the double's
    // `orders`-th order, the passphrase asked for `asked` times by then.
    void ASignedBuyGoes(const char* quantity, std::size_t orders, int asked)
    {
        ASSERT_NE(EnterABuy(quantity), nullptr);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(prompts, asked);
        const std::vector<std::string> sent = OrderCommands();
        ASSERT_EQ(sent.size(), orders);
        ExpectASignedBuy(sent.back());
    }

    int prompts = 0;
};

TEST_F(ProtectedKeyOnDouble, ThePassphraseIsAskedOncePerLoginSessionAndTheOrdersGoSigned)
{
    // The first order of the session asks for the passphrase.
    AnswerThePassphrase(W(kPassphrase), ui::IDOK);
    ASSERT_NO_FATAL_FAILURE(ASignedBuyGoes("7", 1, 1));
    EXPECT_TRUE(Settings().Config().Main().signTrans) << "signing went off";

    // The next one signs with the passphrase of the session, unasked (a
    // prompt now would be a dialog without an answer).
    ASSERT_NO_FATAL_FAILURE(ASignedBuyGoes("5", 2, 1));

    // The log-out ends the session and its passphrase: the next login's
    // first order asks again.
    ChooseTheCertificateAtTheLogin();
    Relogin();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Settings().Config().Main().signTrans);
    AnswerThePassphrase(W(kPassphrase), ui::IDOK);
    ASSERT_NO_FATAL_FAILURE(ASignedBuyGoes("3", 3, 2));
}

// A wrong passphrase, or the prompt cancelled: the order is not sent and
// stays in its form or in the pocket; the trader reads in one box why, and
// that signing is off. The next try asks again, and the right passphrase sends
// it signed.
TEST_F(ProtectedKeyOnDouble, AWrongOrCancelledPassphraseKeepsTheOrderAndSaysWhich)
{
    struct Case {
        const char* title;
        std::string typed;
        int button;
        std::string cause;
        bool fromThePocket;
    };
    const Case cases[] = {
        {"a wrong passphrase, from the form", W("пароль 1243"), ui::IDOK,
         W("Невозможно подписать заявку.\nОшибка 0x68: Неверный пароль."), false},
        {"the prompt cancelled, from the form", W(kPassphrase), ui::IDCANCEL,
         W("Невозможно подписать заявку.\nОшибка 0xb8: Процесс был прерван."), false},
        {"a wrong passphrase, from the pocket", "1234", ui::IDOK,
         W("Невозможно подписать заявку.\nОшибка 0x68: Неверный пароль."), true},
        {"the prompt cancelled, from the pocket", "", ui::IDCANCEL,
         W("Невозможно подписать заявку.\nОшибка 0xb8: Процесс был прерван."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // As the trader switches signing on again in the settings.
        Settings().Config().Main().signTrans = true;
        const std::size_t standing = boxes.OpenAside().size();
        const std::size_t journalLines = Journal().size();
        AnswerThePassphrase(c.typed, c.button);

        std::unique_ptr<orders::COrderData> entry;
        std::vector<std::string> entries;
        COrderFrame* window = nullptr;
        OrderFormWidget* form = nullptr;
        if (c.fromThePocket) {
            window = NewOrder();
            ASSERT_NE(window, nullptr);
            Store().ClearPocket();
            window->GetPocketView()->Reload();
            entry = Buy("4");
            ASSERT_TRUE(orders::PutToPocket(*entry, orders->Sender()));
            entries = Store().GetPocketTexts();
            Pocket{*window}.ExecuteAll(script);
        } else {
            window = EnterABuy("7");
            ASSERT_NE(window, nullptr);
            form = dynamic_cast<OrderFormWidget*>(window->GetFormView()->GetForm());
            ASSERT_NE(form, nullptr);
        }
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_TRUE(NextCommandRead());

        EXPECT_EQ(OrderCommands(), std::vector<std::string>{}) << "the double received the order";
        if (c.fromThePocket) {
            EXPECT_EQ(Store().GetPocketTexts(), entries) << "what did not go left the pocket";
        } else {
            ASSERT_EQ(orders->Window().Window(), window) << "the window closed as after a send";
            EXPECT_TRUE(window->GetParentFrame()->isVisible());
            EXPECT_EQ(form->Text(ids::kQuantity), "7");
            EXPECT_EQ(form->Text(ids::kPrice), PriceText(Last("KDRE")));
        }
        const std::vector<std::string> journal = Journal();
        EXPECT_NE(std::find_if(journal.begin() + static_cast<std::ptrdiff_t>(journalLines), journal.end(),
                               [](const std::string& line) {
                                   return line.starts_with(
                                       W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: "));
                               }),
                  journal.end());

        // One box: not sent, the cause, and that signing is off.
        EXPECT_EQ(ReadTheSigningBoxes(standing),
                  std::vector<std::string>{W("Заявка не отправлена: не удалось подписать заявку\n") + c.cause +
                                           W("\nОшибка при отправке подписанной заявки. Подпись заявок отключена")});
        EXPECT_FALSE(Settings().Config().Main().signTrans);
        window->GetParentFrame()->close();
    }

    // Signing on again, the right passphrase: the order goes, signed.
    Settings().Config().Main().signTrans = true;
    AnswerThePassphrase(W(kPassphrase), ui::IDOK);
    ASSERT_NO_FATAL_FAILURE(ASignedBuyGoes("9", 1, 5));
}

}  // namespace
}  // namespace kestra::orderforms
