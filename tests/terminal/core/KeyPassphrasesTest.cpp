// A protected key file asks for its passphrase the first time it is opened
// in a login session; the passphrase that opened it is kept in memory for
// the session and wiped when it ends; a wrong or cancelled one keeps nothing
// and says which it was.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "platform/Cp1251.h"
#include "terminal/core/KeyPassphrases.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/SignerErrors.h"
#include "terminal/core/SignerStore.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/ScriptedTokenPassword.h"
#include "tests/terminal/core/TestCertificates.h"

namespace kestra {
namespace {

namespace fs = std::filesystem;

// Answers as the trader would: each ask takes the next answer (nullopt: he
// cancelled); an ask with none left is a cancel too.
class ScriptedPassphrase : public KeyPassphrasePrompt {
public:
    std::deque<std::optional<std::string>> answers;
    // Each ask is recorded before its answer is looked up, cancelled ones included, so the size is
    // the number of prompts shown and the entries tell which file each was for.
    std::vector<fs::path> askedFor;
    std::optional<SecretText> AskKeyPassphrase(const fs::path& keyFile) override
    {
        askedFor.push_back(keyFile);
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        if (!answer) return std::nullopt;
        return SecretText(*answer);
    }
};

// How a key file is protected.
struct KeyForm {
    const char* name;
    // Writes the identity's private key to the path in this form, protected by the given
    // passphrase. It takes the whole identity because a PKCS#12 file is written from more than the
    // key.
    std::function<void(const fs::path&, const test::TestIdentity&, const std::string&)> write;
};

// LoadPrivateKey is given a path and no hint of the form, so it must recognise each of these from
// the content. The tests that loop over them use the same name, trader.key, for all three.
const KeyForm kForms[] = {
    {"PEM, PKCS#8 encrypted", [](const fs::path& p, const test::TestIdentity& id,
                                 const std::string& pass) { test::WriteKeyPem(p, id.key.get(), pass); }},
    {"PEM, the algorithm's own form encrypted",
     [](const fs::path& p, const test::TestIdentity& id, const std::string& pass) {
         test::WriteTraditionalKeyPem(p, id.key.get(), pass);
     }},
    {"PKCS#12",
     [](const fs::path& p, const test::TestIdentity& id, const std::string& pass) { test::WritePkcs12(p, id, pass); }},
};

// EVP_PKEY_eq returns 1 for equal keys, 0 for different ones and a negative value when they cannot
// be compared, so its result must be compared with 1 and not used as a truth value. A null key, as
// after a failed load, counts as not the same.
bool SameKey(EVP_PKEY* a, EVP_PKEY* b) { return a && b && EVP_PKEY_eq(a, b) == 1; }

TEST(KeyPassphrases, AProtectedKeyAsksOnceAndOpensWithTheKeptPassphraseAfter)
{
    for (const KeyForm& form : kForms) {
        SCOPED_TRACE(form.name);
        test::TempDir dir;
        const test::TestIdentity id = test::MakeIdentity("Trader");
        const fs::path file = dir / "trader.key";
        form.write(file, id, "correct horse");
        ScriptedPassphrase prompt;
        // One answer is scripted on purpose: a second ask would be taken as a cancel and make a
        // later load fail, besides raising the prompt count.
        prompt.answers = {std::string("correct horse")};
        KeyPassphrases passphrases(&prompt);

        UniqueKey key;
        ASSERT_EQ(passphrases.LoadPrivateKey(file, key), signer_error::kOk);
        EXPECT_TRUE(SameKey(key.get(), id.key.get()));
        EXPECT_EQ(prompt.askedFor, std::vector<fs::path>{file}) << "asked for the file it opens";
        EXPECT_TRUE(passphrases.Holds(file));

        for (int again = 0; again < 2; ++again) {
            // A fresh holder each time, so a matching key can only come from this load and not
            // from the one before.
            UniqueKey next;
            ASSERT_EQ(passphrases.LoadPrivateKey(file, next), signer_error::kOk);
            EXPECT_TRUE(SameKey(next.get(), id.key.get()));
        }
        EXPECT_EQ(prompt.askedFor.size(), 1u) << "asked again in the same session";
    }
}

TEST(KeyPassphrases, AWrongOrCancelledPassphraseKeepsNothingAndSaysWhich)
{
    struct Case {
        const char* title;
        std::optional<std::string> answer;
        const char* says;
    };
    const Case cases[] = {
        {"a wrong passphrase", std::string("wrong"), "Неверный пароль"},
        {"a cancelled prompt", std::nullopt, "Процесс был прерван"},
    };
    for (const KeyForm& form : kForms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ", " + c.title);
            test::TempDir dir;
            const test::TestIdentity id = test::MakeIdentity("Trader");
            const fs::path file = dir / "trader.key";
            form.write(file, id, "right");
            ScriptedPassphrase prompt;
            // The first answer is the one under test; the second serves the next opening.
            prompt.answers = {c.answer, std::string("right")};
            KeyPassphrases passphrases(&prompt);

            UniqueKey key;
            const int code = passphrases.LoadPrivateKey(file, key);
            // The code is checked through its user-visible text, which ties both the returned code
            // and its wording to the cause. W brings the expected text into the same encoding.
            EXPECT_EQ(GetMessageProErrorText(code), W(c.says));
            EXPECT_EQ(key, nullptr);
            // A passphrase that failed must not be kept, or the next opening would use it instead
            // of asking.
            EXPECT_FALSE(passphrases.Holds(file));

            // The next opening asks again, and the right one opens the key.
            ASSERT_EQ(passphrases.LoadPrivateKey(file, key), signer_error::kOk);
            EXPECT_TRUE(SameKey(key.get(), id.key.get()));
            // Two asks for two calls: a wrong passphrase ends its call with an error and is not
            // asked for again within it.
            EXPECT_EQ(prompt.askedFor.size(), 2u);
        }
}

TEST(KeyPassphrases, TheEndOfTheSessionForgetsEveryPassphrase)
{
    test::TempDir dir;
    const test::TestIdentity a = test::MakeIdentity("A");
    const test::TestIdentity b = test::MakeIdentity("B");
    // Two files in different forms with different passphrases show that each passphrase is kept
    // for its own file, and that one Forget clears both.
    test::WriteKeyPem(dir / "a.key", a.key.get(), "one");
    test::WritePkcs12(dir / "b.p12", b, "two");
    ScriptedPassphrase prompt;
    prompt.answers = {std::string("one"), std::string("two")};
    KeyPassphrases passphrases(&prompt);
    UniqueKey key;
    ASSERT_EQ(passphrases.LoadPrivateKey(dir / "a.key", key), signer_error::kOk);
    ASSERT_EQ(passphrases.LoadPrivateKey(dir / "b.p12", key), signer_error::kOk);
    EXPECT_TRUE(passphrases.Holds(dir / "a.key"));
    EXPECT_TRUE(passphrases.Holds(dir / "b.p12"));

    passphrases.Forget();
    EXPECT_FALSE(passphrases.Holds(dir / "a.key"));
    EXPECT_FALSE(passphrases.Holds(dir / "b.p12"));
    // The next session asks again; a cancel there opens nothing.
    prompt.answers = {std::nullopt};
    // If "one" were still kept, the file would open without a prompt. The scripted cancel
    // therefore shows both that the prompt came back and that the kept text is gone.
    EXPECT_EQ(passphrases.LoadPrivateKey(dir / "a.key", key), signer_error::kInterrupted);
    // One ask for each file in the first session, and one for a.key after Forget.
    EXPECT_EQ(prompt.askedFor.size(), 3u);
}

TEST(KeyPassphrases, AKeyFileReplacedByAnotherAsksForTheNewOnesPassphrase)
{
    test::TempDir dir;
    const test::TestIdentity first = test::MakeIdentity("First");
    const test::TestIdentity second = test::MakeIdentity("Second");
    const fs::path file = dir / "trader.key";
    test::WriteKeyPem(file, first.key.get(), "one");
    ScriptedPassphrase prompt;
    prompt.answers = {std::string("one"), std::string("two")};
    KeyPassphrases passphrases(&prompt);
    UniqueKey key;
    ASSERT_EQ(passphrases.LoadPrivateKey(file, key), signer_error::kOk);

    // The path stays the same while the key and its passphrase change, so the kept "one" no longer
    // opens the file. That must lead to a new prompt, not to a wrong passphrase error for a text
    // the trader did not just type.
    test::WriteKeyPem(file, second.key.get(), "two");
    ASSERT_EQ(passphrases.LoadPrivateKey(file, key), signer_error::kOk);
    EXPECT_TRUE(SameKey(key.get(), second.key.get()));
    EXPECT_EQ(prompt.askedFor.size(), 2u);
    // The passphrase that opened the new file has replaced the old one, so this load asks nothing;
    // the script has no answers left either.
    ASSERT_EQ(passphrases.LoadPrivateKey(file, key), signer_error::kOk);
    EXPECT_EQ(prompt.askedFor.size(), 2u);
}

TEST(KeyPassphrases, AKeyWithoutPassphraseAsksNothing)
{
    test::TempDir dir;
    const test::TestIdentity id = test::MakeIdentity("Open");
    // Without a passphrase argument the key is written unencrypted.
    test::WriteKeyPem(dir / "open.key", id.key.get());
    // With no answers scripted, a prompt would count as a cancel, so the load succeeds only if it
    // never asks.
    ScriptedPassphrase prompt;
    KeyPassphrases passphrases(&prompt);
    UniqueKey key;
    ASSERT_EQ(passphrases.LoadPrivateKey(dir / "open.key", key), signer_error::kOk);
    EXPECT_TRUE(SameKey(key.get(), id.key.get()));
    EXPECT_TRUE(prompt.askedFor.empty());
    // Nothing was needed to open the file, so nothing may be recorded for it.
    EXPECT_FALSE(passphrases.Holds(dir / "open.key"));
}

TEST(SecretText, HoldsItsBytesUntilWipedOrMoved)
{
    SecretText secret("s3cret");
    EXPECT_EQ(secret.View(), "s3cret");
    SecretText moved(std::move(secret));
    EXPECT_EQ(moved.View(), "s3cret");
    // Reading the moved-from object is intended. A moved-from std::string has unspecified content,
    // while SecretText must leave no copy of the secret behind.
    EXPECT_TRUE(secret.Empty());  // what a move leaves behind holds nothing
    SecretText other("x");
    // Assigning over a secret replaces the old text completely: "x" is gone and the moved one is
    // in its place.
    other = std::move(moved);
    EXPECT_EQ(other.View(), "s3cret");
    // Wiping leaves a usable, empty object, so View still works and gives an empty text.
    other.Wipe();
    EXPECT_TRUE(other.Empty());
    EXPECT_EQ(other.View(), "");
}

// The second signing method: the chosen certificate's key is protected. The
// first signing asks for its passphrase, the next ones sign without asking;
// each signature verifies against the certificate.
TEST(StoreCertificateSigner, AProtectedKeySignsAfterItsPassphraseIsGivenOnce)
{
    test::TempDir dir;
    const test::TestIdentity id = test::MakeIdentity("Trader");
    test::WriteCertificatePem(dir / "trader.pem", id.certificate.get());
    test::WriteKeyPem(dir / "trader.key", id.key.get(), "pass phrase");
    ScriptedPassphrase prompt;
    prompt.answers = {std::string("pass phrase")};
    KeyPassphrases passphrases(&prompt);
    // The signer is given the directory, not the files. With a single certificate in it there is
    // nothing to choose between, and the key's passphrase comes through the shared holder.
    StoreCertificateSigner signer(CertificateStore(dir.path()), nullptr, &passphrases);

    for (const char* data : {"first", "second"}) {
        std::string der, content;
        ASSERT_EQ(signer.Sign(data, der), signer_error::kOk) << data;
        EXPECT_TRUE(test::VerifySignedData(der, id.certificate.get(), content));
        // Checking that the signature verifies is not enough: the content taken out of it must be
        // the data of this round, so that the second signature cannot be a repeat of the first.
        EXPECT_EQ(content, data);
    }
    // Two signatures, one prompt, and it names the key file rather than the certificate.
    EXPECT_EQ(prompt.askedFor, std::vector<fs::path>{dir / "trader.key"});
}

TEST(StoreCertificateSigner, AWrongOrCancelledPassphraseSignsNothing)
{
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::string("wrong"), "Неверный пароль"},
        {std::nullopt, "Процесс был прерван"},
    };
    for (const auto& [answer, says] : cases) {
        SCOPED_TRACE(says);
        test::TempDir dir;
        const test::TestIdentity id = test::MakeIdentity("Trader");
        test::WriteCertificatePem(dir / "trader.pem", id.certificate.get());
        test::WriteKeyPem(dir / "trader.key", id.key.get(), "right");
        ScriptedPassphrase prompt;
        prompt.answers = {answer};
        KeyPassphrases passphrases(&prompt);
        StoreCertificateSigner signer(CertificateStore(dir.path()), nullptr, &passphrases);
        // Starts non-empty so that the check below shows a failed Sign clearing its output; a
        // caller must not find an earlier signature there.
        std::string der = "stale";
        EXPECT_EQ(GetMessageProErrorText(signer.Sign("data", der)), W(says));
        EXPECT_EQ(der, "");
    }
}

// The first method: a key carrier on disk opens with the passphrase of its
// file (the token's password dialog is the token's alone), asked once in a
// session however often the key is set up; the session's end lets the key
// go, and the next session asks again.
TEST(MessageProSigner, AKeyOnDiskAsksItsPassphraseOncePerSession)
{
    test::TempDir dir;
    const test::TestIdentity id = test::MakeIdentity("Trader");
    test::WriteKeyPem(dir / "key.pem", id.key.get(), "disk");
    test::WriteCertificatePem(dir / "cert.pem", id.certificate.get());
    test::WritePkcs12(dir / "token.p12", id, "4321");
    ScriptedPassphrase prompt;
    // One answer for each of the two sessions below; a second ask within the first session would
    // use up the answer meant for the next one and show in the count.
    prompt.answers = {std::string("disk"), std::string("disk")};
    test::ScriptedTokenPassword token;
    // The token has its own prompt and its own password, so the test can tell which of the two
    // dialogs a Setup went to.
    token.answers = {std::string("4321")};
    KeyPassphrases passphrases(&prompt);
    CMessageProSigner signer(MessageProEnvironment{dir / "token.p12", {}});
    signer.SetPasswordPrompt(&token);
    signer.SetKeyPassphrases(&passphrases);
    const std::string key = (dir / "key.pem").string();
    const std::string cert = (dir / "cert.pem").string();

    // The second Setup opens the same key file again and must get its passphrase from the holder,
    // which is why one entry is expected after the loop.
    for (int setUp = 0; setUp < 2; ++setUp) {
        ASSERT_TRUE(signer.Setup(key, cert)) << cp1251::ToUtf8(signer.GetLastErrorText());
        std::string der, content;
        ASSERT_TRUE(signer.Sign("D", der));
        EXPECT_TRUE(test::VerifySignedData(der, id.certificate.get(), content));
    }
    EXPECT_EQ(prompt.askedFor, std::vector<fs::path>{dir / "key.pem"});
    EXPECT_EQ(token.asked, 0);

    // This location selects the token set in the environment, here token.p12. Its password goes
    // through the token prompt, and the count of passphrase prompts stays at 1.
    ASSERT_TRUE(signer.Setup("etoken:\\", "etoken:\\")) << cp1251::ToUtf8(signer.GetLastErrorText());
    EXPECT_EQ(token.asked, 1);
    EXPECT_EQ(prompt.askedFor.size(), 1u);

    // The passphrase and the opened key live in different objects, so ending the session takes
    // both calls: Forget drops the kept text and Close the signer's context. After them Sign fails
    // until Setup has run again.
    passphrases.Forget();
    signer.Close();
    EXPECT_FALSE(signer.HasContext());
    std::string der;
    EXPECT_FALSE(signer.Sign("D", der));
    ASSERT_TRUE(signer.Setup(key, cert));
    // One ask in each session: the earlier passphrase was not carried over.
    EXPECT_EQ(prompt.askedFor.size(), 2u);
}

}  // namespace
}  // namespace kestra
