/*
 * These tests follow a signature from set-up to result. Setup loads the key, the certificate and
 * any authority certificates, and Sign then turns an order text into DER, which the shared helpers
 * open again to check the content and the certificates inside. Keys and certificates are made
 * afresh and written to temporary folders, so each failure can be staged with a file that is
 * absent, locked, expired or unreadable. A failure is judged by its return value together with
 * GetLastErrorText and HasContext. The error table, the password callback, the name rules and
 * Base64 are checked on their own, without a signer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Cp1251.h"
#include "terminal/core/Base64.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/SignerErrors.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/ScriptedTokenPassword.h"
#include "tests/terminal/core/TestCertificates.h"

namespace kestra {
namespace {

namespace se = signer_error;

TEST(SignerErrorTable, HoldsTheCodesAndTexts)
{
    EXPECT_EQ(MessageProErrorCount(), 112);
    // Codes 17 and 103 share one text, so a text does not lead back to a single code.
    const std::pair<int, const char*> rows[] = {
        {9, "Срок действия сертификата еще не настал"},
        {10, "Срок действия сертификата уже истек"},
        {17, "Ошибка при выделении памяти"},
        {103, "Ошибка при выделении памяти"},
        {20, "Требуемый сертификат УЦ не загружен в оперативную память"},
        {23, "Сертификат отменен"},
        {24, "Последний сертификат в цепочке не является доверенным"},
        {106, "Файл секретного ключа не задан"},
        {107, "Ошибка при чтении секретного ключа"},
        {161, "Библиотека не инициализирована"},
        {164, "Ошибка при чтении сертификата УЦ"},
        {166, "Ошибка при чтении сертификата"},
        {169, "Ошибка при инициализации СКЗИ"},
        {178, "Ошибка при инициализации криптобиблиотеки"},
        {184, "Процесс был прерван"},
        {196, "Файл с сертификатом УЦ не найден"},
    };
    for (const auto& [code, text] : rows)
        EXPECT_EQ(GetMessageProErrorText(code), W(text)) << code;
    // Unknown codes lie below the table (0, 1, -5), in gaps inside it (25, 113) and past its end
    // (211, 999). All of them must give the same fallback text.
    for (int unknown : {0,   1,   25,  102, 110, 111, 113, 120, 121, 126, 130, 131,
                        133, 137, 139, 142, 146, 151, 152, 156, 157, 211, 999, -5})
        EXPECT_EQ(GetMessageProErrorText(unknown), W("Неизвестная ошибка")) << unknown;
    // Each known code here is next to an unknown one above, as 24 is to 25 and 112 is to 111 and
    // 113. A table shifted by one entry would therefore fail in one of the two loops.
    for (int known : {2, 24, 103, 112, 119, 125, 129, 132, 136, 138, 145, 150, 155, 158, 210})
        EXPECT_NE(GetMessageProErrorText(known), W("Неизвестная ошибка")) << known;
}

TEST(PasswordCallback, NeverWritesPastTheBuffer)
{
    test::ScriptedTokenPassword prompt;
    // The calls below use up the answers in this order: 6 characters, 7, 9, then a cancelled
    // prompt.
    prompt.answers = {std::string("secret"), std::string("1234567"), std::string("123456789"), std::nullopt};
    // The buffer has four bytes more than the 8 the callback is told about. A write past the
    // stated size lands on an 'X' that can be checked instead of on foreign memory.
    char buffer[12];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(MessageProPasswordCallback(&prompt, buffer, 8), 6);
    EXPECT_STREQ(buffer, "secret");
    std::memset(buffer, 'X', sizeof buffer);
    // Seven characters and the zero fill eight bytes exactly.
    EXPECT_EQ(MessageProPasswordCallback(&prompt, buffer, 8), 7);
    EXPECT_STREQ(buffer, "1234567");
    std::memset(buffer, 'X', sizeof buffer);
    // Nine characters and the zero need ten bytes. The password is refused whole rather than cut
    // to fit, as a shortened one would later look like a wrong password.
    EXPECT_EQ(MessageProPasswordCallback(&prompt, buffer, 8), -1);
    // All twelve bytes are checked, so a refusal must not leave the start of the password behind
    // either.
    for (char c : buffer)
        EXPECT_EQ(c, 'X');
    EXPECT_EQ(MessageProPasswordCallback(&prompt, buffer, 8), -1);  // cancelled
    // Without a prompt there is nobody to ask, which gives the same -1 as a cancelled prompt.
    EXPECT_EQ(MessageProPasswordCallback(nullptr, buffer, 8), -1);
}

TEST(MessageProNames, TokenPathIsMatchedWithoutCaseAndKeptAsTyped)
{
    // Only the name 0001 is added; the prefix keeps the case the user typed. A plain folder gives
    // no key name, so an empty optional tells the two kinds of path apart.
    EXPECT_EQ(MessageProKeyName("ETOKEN:\\"), std::optional<std::string>("ETOKEN:\\0001"));
    EXPECT_EQ(MessageProKeyName("etoken:\\"), std::optional<std::string>("etoken:\\0001"));
    EXPECT_EQ(MessageProKeyName("/home/u/keys"), std::nullopt);
    // Unlike the key name, the certificate name is a plain string: a path that is not a token
    // comes back unchanged.
    EXPECT_EQ(MessageProCertificateName("eToken:\\"), "eToken:\\ce01");
    EXPECT_EQ(MessageProCertificateName("/home/u/cert.pem"), "/home/u/cert.pem");
}

// One key with its own certificate, both on disk and in memory, so a test can load the files and
// compare the result with the originals. The members are ready before the constructor body writes
// from them.
struct SignerFiles {
    test::TempDir dir;
    test::TestIdentity id = test::MakeIdentity("Иванов");
    SignerFiles()
    {
        test::WriteKeyPem(dir / "key.pem", id.key.get());
        test::WriteCertificatePem(dir / "cert.pem", id.certificate.get());
    }
};

TEST(MessageProSigner, SignsAfterSetUpFromPemFiles)
{
    SignerFiles files;
    // An empty environment means no token file and no folder of authority certificates, so set-up
    // rests on the two paths alone.
    CMessageProSigner signer(MessageProEnvironment{});
    ASSERT_TRUE(signer.Setup((files.dir / "key.pem").string(), (files.dir / "cert.pem").string()))
        << signer.GetLastErrorText();
    EXPECT_TRUE(signer.HasContext());
    EXPECT_EQ(signer.GetLastErrorText(), "");
    std::string der;
    // The run of spaces is part of the order. The content read back below must match it byte for
    // byte, so signing may not trim or convert the text.
    ASSERT_TRUE(signer.Sign("000042ORDER                   X", der));
    std::string content;
    EXPECT_TRUE(test::VerifySignedData(der, files.id.certificate.get(), content));
    EXPECT_EQ(content, "000042ORDER                   X");
    EXPECT_TRUE(test::SignedDataCarriesCertificate(der, files.id.certificate.get()));
}

TEST(MessageProSigner, KeyCarrierFolderAndTokenFile)
{
    SignerFiles files;
    test::TempDir carrier;
    // The key path given to the first Setup is the folder, not this file, so the signer has to
    // find the key in it by itself.
    test::WriteKeyPem(carrier / "a.key", files.id.key.get(), "pin1");
    test::WritePkcs12(files.dir / "token.p12", files.id, "pin2");

    test::ScriptedTokenPassword prompt;
    // The PKCS#12 file stands in for the token: the paths starting with "ETOKEN:\" are served from
    // it.
    CMessageProSigner signer(MessageProEnvironment{files.dir / "token.p12", {}});
    signer.SetPasswordPrompt(&prompt);

    prompt.answers = {std::string("pin1")};
    EXPECT_TRUE(signer.Setup(carrier.path().string(), (files.dir / "cert.pem").string())) << signer.GetLastErrorText();

    prompt.answers = {std::string("pin2")};
    // This second Setup on the same signer takes over from the first. The prefix is typed in two
    // cases for key and certificate, and both must lead to the same token file.
    ASSERT_TRUE(signer.Setup("ETOKEN:\\", "etoken:\\")) << signer.GetLastErrorText();
    std::string der;
    ASSERT_TRUE(signer.Sign("D", der));
    std::string content;
    EXPECT_TRUE(test::VerifySignedData(der, files.id.certificate.get(), content));
    // One question for each Setup: the token's password is asked once although both the key and
    // the certificate are read from the token.
    EXPECT_EQ(prompt.asked, 2);
}

TEST(MessageProSigner, SetUpFailuresComposeTheirTexts)
{
    SignerFiles files;
    test::TestIdentity other = test::MakeIdentity("Other");
    test::WriteCertificatePem(files.dir / "other.pem", other.certificate.get());
    // The offsets are seconds from now: this certificate ran from ten days ago to one day ago, and
    // the one named "New" starts tomorrow. Each has its own key written beside it, so the key
    // matches and the dates are what fails.
    test::TestIdentity expired = test::MakeIdentity("Old", -86400 * 10, -86400);
    test::WriteKeyPem(files.dir / "old.key", expired.key.get());
    test::WriteCertificatePem(files.dir / "old.pem", expired.certificate.get());
    test::TestIdentity future = test::MakeIdentity("New", 86400, 86400 * 10);
    test::WriteKeyPem(files.dir / "new.key", future.key.get());
    test::WriteCertificatePem(files.dir / "new.pem", future.certificate.get());
    test::WriteKeyPem(files.dir / "locked.key", files.id.key.get(), "right");
    // The opening PEM line is there but no valid body follows, which must be reported as a reading
    // error and not as a missing file.
    test::WriteFile(files.dir / "garbage.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");

    const std::string key = (files.dir / "key.pem").string();
    const std::string cert = (files.dir / "cert.pem").string();
    // An empty password stands for a cancelled prompt where the key is locked; in the rows that
    // never reach a prompt it has no effect.
    struct Case {
        std::string keyPath, certPath;
        std::optional<std::string> password;
        const char* expected;
    };
    // The text before the colon names the step that failed, key loading or certificate
    // registration. The empty key path is caught before either step and so has no such prefix. In
    // the third row a certificate is offered as the key: the file exists but holds no private key.
    const Case cases[] = {
        {"", cert, {}, "Файл секретного ключа не задан"},
        {(files.dir / "none.key").string(), cert, {}, "Загрузка ключа: Файл секретного ключа не найден"},
        {cert, cert, {}, "Загрузка ключа: Ошибка при чтении секретного ключа"},
        {(files.dir / "locked.key").string(), cert, std::string("wrong"), "Загрузка ключа: Неверный пароль"},
        {(files.dir / "locked.key").string(), cert, std::nullopt, "Загрузка ключа: Процесс был прерван"},
        {key, (files.dir / "garbage.pem").string(), {}, "Регистрация сертификата: Ошибка при чтении сертификата"},
        {key, (files.dir / "missing.pem").string(), {}, "Регистрация сертификата: Файл с сертификатом не найден"},
        {key,
         (files.dir / "other.pem").string(),
         {},
         "Регистрация сертификата: Секретный ключ не соответствует сертификату"},
        {(files.dir / "old.key").string(),
         (files.dir / "old.pem").string(),
         {},
         "Регистрация сертификата: Срок действия сертификата уже истек"},
        {(files.dir / "new.key").string(),
         (files.dir / "new.pem").string(),
         {},
         "Регистрация сертификата: Срок действия сертификата еще не настал"},
        {"etoken:\\", "etoken:\\", std::string("x"), "Загрузка ключа: Файл секретного ключа не найден"},
    };
    test::ScriptedTokenPassword prompt;
    // The token file named here is never written, so the last row fails on finding the key and its
    // password "x" does not matter.
    CMessageProSigner signer(MessageProEnvironment{files.dir / "no-token.p12", {}});
    signer.SetPasswordPrompt(&prompt);
    for (const Case& c : cases) {
        // A good set-up first: a failed one must leave no context behind.
        ASSERT_TRUE(signer.Setup(key, cert));
        // The answer is set after the good set-up, whose key is not encrypted, so it is still
        // there for the set-up under test.
        prompt.answers = {c.password};
        EXPECT_FALSE(signer.Setup(c.keyPath, c.certPath)) << c.expected;
        EXPECT_EQ(signer.GetLastErrorText(), W(c.expected));
        EXPECT_FALSE(signer.HasContext());
        // The old text shows that a failed Sign empties its output, so a caller cannot send an
        // earlier signature by mistake.
        std::string der = "stale";
        EXPECT_FALSE(signer.Sign("D", der));
        EXPECT_EQ(der, "");
        // Sign replaces the set-up's error with its own, so the reason for a failed Setup has to
        // be read before Sign is called.
        EXPECT_EQ(signer.GetLastErrorText(), W("Библиотека не инициализирована"));
    }
}

TEST(MessageProSigner, AuthoritiesAreLoadedWithEverySetUp)
{
    SignerFiles files;
    test::TestIdentity ca = test::MakeIdentity("CA");
    test::TempDir caFolder;
    test::WriteCertificatePem(caFolder / "root.pem", ca.certificate.get());
    const std::string key = (files.dir / "key.pem").string();
    const std::string cert = (files.dir / "cert.pem").string();

    CMessageProSigner withCa(MessageProEnvironment{{}, caFolder.path()});
    ASSERT_TRUE(withCa.Setup(key, cert)) << withCa.GetLastErrorText();
    std::string der;
    ASSERT_TRUE(withCa.Sign("D", der));
    // The authority's certificate travels in the message although it did not issue the signer's,
    // which is self-signed.
    EXPECT_TRUE(test::SignedDataCarriesCertificate(der, ca.certificate.get()));

    // Key and certificate are good in this case and the next, yet set-up fails on the authorities
    // alone. A folder that does not exist is reported as not found; one that exists but holds no
    // certificate is reported as a reading error.
    CMessageProSigner missing(MessageProEnvironment{{}, caFolder / "gone"});
    EXPECT_FALSE(missing.Setup(key, cert));
    EXPECT_EQ(missing.GetLastErrorText(),
              W("Загрузка сертификатов удостоверяющего центра: Файл с сертификатом УЦ не найден"));
    test::TempDir empty;
    test::WriteFile(empty / "readme.txt", "none here");
    CMessageProSigner unreadable(MessageProEnvironment{{}, empty.path()});
    EXPECT_FALSE(unreadable.Setup(key, cert));
    EXPECT_EQ(unreadable.GetLastErrorText(),
              W("Загрузка сертификатов удостоверяющего центра: Ошибка при чтении сертификата УЦ"));
}

TEST(MessageProSigner, SigningChecksTheCertificateTimeAtEachOrder)
{
    SignerFiles files;
    std::time_t now = std::time(nullptr);
    // The clock captures now by reference, so changing the variable moves the signer's time
    // without waiting.
    CMessageProSigner signer(MessageProEnvironment{}, [&now] { return now; });
    ASSERT_TRUE(signer.Setup((files.dir / "key.pem").string(), (files.dir / "cert.pem").string()));
    // The certificate is in force at Setup and has run out 31 days later, which relies on
    // MakeIdentity's default period being shorter than that.
    now += 86400 * 31;
    std::string der;
    EXPECT_FALSE(signer.Sign("D", der));
    EXPECT_EQ(signer.GetLastErrorText(), W("Срок действия сертификата уже истек"));
    // An expired certificate stops the signature but keeps the context, unlike a failed Setup,
    // which drops it.
    EXPECT_TRUE(signer.HasContext());
}

TEST(EncodeBase64, PadsAndNeverBreaksLines)
{
    // One byte left over gives two '=' and two bytes give one. The last row has bytes above 0x7F,
    // which must be read as unsigned, and it yields the '/' of the standard alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"\x01\x02\x03\x04", "AQIDBA=="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EncodeBase64(in), out);
    const std::string big(3000, '\xAB');
    const std::string encoded = EncodeBase64(big);
    // 3000 bytes are 1000 groups of three and give 4000 characters, so even one line break would
    // change the size.
    EXPECT_EQ(encoded.size(), 4000u);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(test::DecodeBase64(encoded), big);
    // Four bytes need two groups, hence 8. For three bytes just a lower bound is asked, so the
    // size may leave room beyond the encoded text.
    EXPECT_EQ(Base64Size(4), 8u);
    EXPECT_GE(Base64Size(3), 4u);
}

}  // namespace
}  // namespace kestra
