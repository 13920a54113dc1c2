#include "terminal/core/KeyPassphrases.h"

#include <cstring>
#include <string>
#include <utility>

#include <openssl/crypto.h>

#include "terminal/core/SignerErrors.h"

namespace kestra {

namespace fs = std::filesystem;

SecretText::SecretText(std::string_view bytes)
{
    if (bytes.empty()) return;
    bytes_ = std::make_unique<char[]>(bytes.size());
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    size_ = bytes.size();
}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0))
{
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        Wipe();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecretText::Wipe()
{
    if (bytes_) OPENSSL_cleanse(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
}

namespace {

// Gives the key reader one passphrase: the one kept for the file, or the
// one the trader types when asked. The reader wipes the copy it is handed.
class OnePassphrase final : public PasswordPrompt {
public:
    OnePassphrase(const SecretText* kept, KeyPassphrasePrompt* prompt, const fs::path& file)
        : kept_(kept), prompt_(prompt), file_(file)
    {
    }
    std::optional<std::string> AskTokenPassword() override
    {
        if (kept_) return std::string(kept_->View());
        if (!prompt_) return std::nullopt;
        std::optional<SecretText> typed = prompt_->AskKeyPassphrase(file_);
        if (!typed) return std::nullopt;
        typed_ = std::move(typed);
        return std::string(typed_->View());
    }
    // What the trader typed, when he was asked and answered.
    std::optional<SecretText> TakeTyped() { return std::exchange(typed_, std::nullopt); }

private:
    const SecretText* kept_;
    KeyPassphrasePrompt* prompt_;
    const fs::path& file_;
    std::optional<SecretText> typed_;
};

}  // namespace

int KeyPassphrases::LoadPrivateKey(const fs::path& path, UniqueKey& key, UniqueX509* certificate)
{
    std::optional<SecretText> kept;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = kept_.find(path); it != kept_.end()) kept.emplace(it->second.View());
    }
    if (kept) {
        OnePassphrase withKept(&*kept, nullptr, path);
        const int code = ::kestra::LoadPrivateKey(path, &withKept, key, certificate);
        if (code != signer_error::kWrongPassword) return code;
        // The file no longer opens with it: it holds another key now.
        std::lock_guard lock(mutex_);
        kept_.erase(path);
    }
    OnePassphrase asking(nullptr, prompt_, path);
    const int code = ::kestra::LoadPrivateKey(path, &asking, key, certificate);
    std::optional<SecretText> typed = asking.TakeTyped();
    if (code == signer_error::kOk && typed) {
        std::lock_guard lock(mutex_);
        kept_.insert_or_assign(path, std::move(*typed));
    }
    return code;
}

void KeyPassphrases::Forget()
{
    std::lock_guard lock(mutex_);
    kept_.clear();  // each passphrase wipes itself as it goes
}

bool KeyPassphrases::Holds(const fs::path& path) const
{
    std::lock_guard lock(mutex_);
    return kept_.contains(path);
}

}  // namespace kestra
