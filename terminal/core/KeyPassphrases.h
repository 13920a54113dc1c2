// Passphrases of protected key files: asked of the trader when a key is
// first opened in a login session, kept in memory only while the session
// lasts, and wiped when it ends. Nothing here writes or logs a passphrase.
#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "terminal/core/Signer.h"

namespace kestra {

// Bytes that must not outlive their use: held in one block of their own
// (never copied by a growing string), and overwritten when they go.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view bytes);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { Wipe(); }

    std::string_view View() const { return {bytes_.get(), size_}; }
    bool Empty() const { return size_ == 0; }
    // Overwrites the bytes and holds none from then on.
    void Wipe();

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Asks the trader for the passphrase of a protected key file.
class KeyPassphrasePrompt {
public:
    virtual ~KeyPassphrasePrompt() = default;
    // The passphrase typed for `keyFile`; nullopt when the trader cancelled.
    virtual std::optional<SecretText> AskKeyPassphrase(const std::filesystem::path& keyFile) = 0;
};

// The passphrases that opened key files in this login session, one for each
// file. A key opened again takes its kept passphrase; a passphrase is asked
// only for a file that has none kept, or whose kept one no longer opens it
// (the file was replaced). A passphrase is kept only once it has opened its
// key: a wrong or cancelled one leaves nothing behind.
class KeyPassphrases {
public:
    explicit KeyPassphrases(KeyPassphrasePrompt* prompt = nullptr) : prompt_(prompt) {}
    KeyPassphrases(const KeyPassphrases&) = delete;
    KeyPassphrases& operator=(const KeyPassphrases&) = delete;
    ~KeyPassphrases() { Forget(); }

    // Reads the key as LoadPrivateKey does (a file or a key-carrier folder,
    // PEM or PKCS#12). A cancelled prompt gives the code of an interrupted
    // process, a passphrase that does not open the key that of a wrong
    // password. Any thread; the prompt is asked with no lock held.
    int LoadPrivateKey(const std::filesystem::path& path, UniqueKey& key, UniqueX509* certificate = nullptr);
    // The login session ended: every kept passphrase is wiped.
    void Forget();
    // Whether a passphrase is kept for the file.
    bool Holds(const std::filesystem::path& path) const;

private:
    KeyPassphrasePrompt* const prompt_;
    mutable std::mutex mutex_;  // guards kept_
    std::map<std::filesystem::path, SecretText> kept_;
};

}  // namespace kestra
