/*
 * Tests listing certificates, choosing one and signing with it, on a real folder of PEM files.
 * StoreFolder writes the same set of identities for each test, and CertificateStore lists them in
 * file-name order, which is why the tests can address them by index. Picker plays the user's part
 * in the choice. The signer asks for the choice through a callback, so the signing test changes
 * that choice between calls while keeping one signer.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/core/SignerErrors.h"
#include "terminal/core/SignerStore.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/TestCertificates.h"

namespace kestra {
namespace {

// answer is an index into the candidates offered, not into the store's full list; an empty answer
// means the user closed the list. The title and subjects hold the latest Pick only, while messages
// pile up.
class Picker : public CertificatePicker {
public:
    std::optional<std::size_t> answer;
    std::vector<std::string> offeredSubjects;
    std::string title;
    std::vector<std::string> messages;
    std::optional<std::size_t> Pick(const std::vector<StoredCertificate>& candidates, const std::string& t) override
    {
        title = t;
        offeredSubjects.clear();
        for (const auto& c : candidates)
            offeredSubjects.push_back(c.subject);
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

struct StoreFolder {
    test::TempDir dir;
    test::TestIdentity current = test::MakeIdentity("Петров");
    // The offsets are seconds from now: valid from ten days ago until one day ago.
    test::TestIdentity expired = test::MakeIdentity("Old", -86400 * 10, -86400);
    test::TestIdentity bundled = test::MakeIdentity("Bundle");
    // The prefixes a_, b_ and c_ fix the listing order. The helper parts, the text file and the
    // broken PEM stay in the folder too, and must neither appear in the list nor stop it.
    StoreFolder()
    {
        test::WriteCertificatePem(dir / "b_current.pem", current.certificate.get());
        test::WriteKeyPem(dir / "b_current.key", current.key.get());
        test::WriteCertificatePem(dir / "a_expired.crt", expired.certificate.get());
        test::WriteKeyPem(dir / "a_expired.key", expired.key.get());
        // Certificate and key in one file.
        test::WriteKeyPem(dir / "key-part", bundled.key.get());
        test::WriteCertificatePem(dir / "cert-part", bundled.certificate.get());
        test::WriteFile(dir / "c_bundle.pem", test::ReadFile(dir / "cert-part") + test::ReadFile(dir / "key-part"));
        test::WriteFile(dir / "notes.txt", "not a certificate");
        test::WriteFile(dir / "d_broken.pem", "-----BEGIN CERTIFICATE-----\n!!\n");
    }
};

TEST(CertificateStore, ListsReadableCertificatesAndFindsValidOnes)
{
    StoreFolder f;
    CertificateStore store(f.dir.path());
    const auto all = store.List();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].certificateFile.filename(), "a_expired.crt");
    // A key is found either in the .key file beside the certificate or, for the bundle, in the
    // certificate's own file.
    EXPECT_EQ(all[1].keyFile.filename(), "b_current.key");
    EXPECT_EQ(all[2].keyFile.filename(), "c_bundle.pem");
    EXPECT_EQ(all[1].subject, W("CN=Петров, C=RU"));
    EXPECT_EQ(all[1].issuer, W("CN=Петров, C=RU"));

    const auto valid = store.FindValidAt(std::time(nullptr));
    ASSERT_EQ(valid.size(), 2u);
    EXPECT_EQ(valid[0].certificateFile.filename(), "b_current.pem");
    // A folder that does not exist lists as empty instead of throwing.
    EXPECT_TRUE(CertificateStore(f.dir / "absent").List().empty());
}

TEST(CertificateChoice, PickKeepOrReport)
{
    StoreFolder f;
    CertificateStore store(f.dir.path());
    Picker picker;
    CertificateChoice choice;
    EXPECT_EQ(DescribeCertificateChoice(choice), std::vector<std::string>{W("Сертификат не выбран.")});

    // Index 1 of the two valid candidates is c_bundle.pem; in the full list, which starts with the
    // expired one, it would be b_current.pem.
    picker.answer = 1;
    EXPECT_TRUE(ChooseCertificate(store, picker, std::time(nullptr), choice));
    EXPECT_EQ(picker.title, W("Выбор сертификата"));
    EXPECT_EQ(picker.offeredSubjects.size(), 2u);
    ASSERT_TRUE(choice.chosen);
    EXPECT_EQ(choice.certificate.certificateFile.filename(), "c_bundle.pem");
    const auto lines = DescribeCertificateChoice(choice);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Issuer: ", 0), 0u);
    EXPECT_EQ(lines[1], "Subject: " + choice.certificate.subject);
    EXPECT_EQ(lines[2].rfind(W("Действителен с "), 0), 0u);
    EXPECT_NE(lines[2].find(W(" по ")), std::string::npos);

    // The user closes the list: the previous choice stays, nothing is said.
    picker.answer.reset();
    EXPECT_FALSE(ChooseCertificate(store, picker, std::time(nullptr), choice));
    EXPECT_EQ(choice.certificate.certificateFile.filename(), "c_bundle.pem");
    EXPECT_TRUE(picker.messages.empty());

    // Nothing valid: told so, choice unchanged.
    EXPECT_FALSE(ChooseCertificate(store, picker, std::time(nullptr) + 86400 * 365, choice));
    EXPECT_EQ(picker.messages, std::vector<std::string>{W("Действительных сертификатов не найдено.")});
    EXPECT_TRUE(choice.chosen);
}

TEST(StoreCertificateSigner, SignsWithChosenOrFirstValid)
{
    StoreFolder f;
    CertificateChoice choice;
    StoreCertificateSigner signer(
        CertificateStore(f.dir.path()), [&choice] { return choice; }, nullptr);
    std::string der, content;
    // Nothing is chosen yet, so the signer takes the first valid certificate: a_expired is passed
    // over and b_current signs.
    ASSERT_EQ(signer.Sign("data", der), 0);
    EXPECT_TRUE(test::VerifySignedData(der, f.current.certificate.get(), content));
    EXPECT_EQ(content, "data");

    choice.chosen = true;
    choice.certificate = CertificateStore(f.dir.path()).List()[2];
    ASSERT_EQ(signer.Sign("data", der), 0);
    EXPECT_TRUE(test::VerifySignedData(der, f.bundled.certificate.get(), content));

    // An expired choice is not replaced by a valid certificate: signing fails, and der, which
    // still held the previous signature, is emptied.
    choice.certificate = CertificateStore(f.dir.path()).List()[0];
    EXPECT_EQ(signer.Sign("data", der), signer_error::kCertificateExpired);
    EXPECT_EQ(der, "");

    // Without a choice callback the signer falls back to the store, and here that is a folder that
    // does not exist.
    StoreCertificateSigner empty(CertificateStore(f.dir / "none"), nullptr, nullptr);
    EXPECT_EQ(empty.Sign("data", der), signer_error::kNoValidCertificate);
}

}  // namespace
}  // namespace kestra
