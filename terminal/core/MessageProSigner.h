// The process's one signing context of the first signing method: set up from
// the key dialog, used while order commands are framed.
#pragma once
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/core/KeyPassphrases.h"
#include "terminal/core/Signer.h"

namespace kestra {

// Where the set-up finds what has no path of its own in the settings.
struct MessageProEnvironment {
    // The key carrier named "etoken:\": a PKCS#12 file holding the key and
    // its certificate, opened with the token password.
    std::filesystem::path tokenFile;
    // Certificate-authority certificates (a PEM file or a folder of them)
    // loaded at every set-up; empty when none are installed.
    std::filesystem::path authorities;
};

// Defaults under the user's configuration folder:
// $XDG_CONFIG_HOME/kestra/token.p12 and $XDG_CONFIG_HOME/kestra/ca.
MessageProEnvironment DefaultMessageProEnvironment();

// The key carrier's name for the token ("etoken:\").
inline constexpr std::string_view kTokenPath = "etoken:\\";
// Key name of a key path: the path followed by "0001" when it names the
// token (without regard to case), none otherwise.
std::optional<std::string> MessageProKeyName(std::string_view keyPath);
// Certificate name: the path, followed by "ce01" when it names the token.
std::string MessageProCertificateName(std::string_view certificatePath);

class CMessageProSigner {
public:
    using Clock = std::function<std::time_t()>;

    explicit CMessageProSigner(MessageProEnvironment environment = DefaultMessageProEnvironment(),
                               Clock clock = nullptr);
    ~CMessageProSigner();
    CMessageProSigner(const CMessageProSigner&) = delete;
    CMessageProSigner& operator=(const CMessageProSigner&) = delete;

    // The token password dialog; registered with each set-up.
    void SetPasswordPrompt(PasswordPrompt* prompt);
    // The login session's passphrases, through which a key on a carrier on
    // disk is opened (none: such a key asks the token password dialog).
    void SetKeyPassphrases(KeyPassphrases* passphrases);

    // Loads the key and certificate; false with the reason in
    // GetLastErrorText. Any earlier context is dropped first and none is
    // left after a failure.
    bool Setup(std::string_view keyPath, std::string_view certificatePath);
    // PKCS#7 SignedData (DER) over `data`; false with the reason.
    bool Sign(std::string_view data, std::string& signedBytes);
    std::string GetLastErrorText() const;
    bool HasContext() const;
    // The login session ended: the loaded key goes; the next session sets
    // one up again before it signs.
    void Close();

private:
    int DoSetup(std::string_view keyPath, std::string_view certificatePath, std::unique_ptr<SigningIdentity>& out,
                std::string& error);

    MessageProEnvironment environment_;
    Clock clock_;
    PasswordPrompt* prompt_ = nullptr;
    KeyPassphrases* passphrases_ = nullptr;
    // Guards context_, lastError_, prompt_ and passphrases_. Never held while
    // a password dialog is open.
    mutable std::mutex mutex_;
    std::unique_ptr<SigningIdentity> context_;
    std::string lastError_;
};

}  // namespace kestra
