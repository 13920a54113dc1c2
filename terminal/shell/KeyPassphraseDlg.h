// The passphrase of a protected key file, asked the first time the key is
// opened in a login session (to sign an order, or to set up a key kept on
// disk). What is typed is masked, goes once to the one who asked and is
// wiped from the dialog; it is never shown, written or logged.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/Dialog.h"
#include "terminal/core/KeyPassphrases.h"

class QLineEdit;
class QLabel;

namespace kestra::shell {

inline constexpr int IDD_KEY_PASSPHRASE = 415;
inline constexpr int IDC_KEY_PASSPHRASE = 1331;
inline constexpr int IDC_KEY_PASSPHRASE_FILE = 1332;

// The dialog's controls as its presenter sees them.
class IKeyPassphraseView {
public:
    virtual ~IKeyPassphraseView() = default;
    // The key file the passphrase opens, as the dialog names it (Windows-1251).
    virtual void ShowKeyFile(const std::string& name) = 0;
    // The typed passphrase as the key reader takes it (UTF-8, as the tools
    // that protect key files take it), the edit emptied.
    virtual SecretText TakePassphrase() = 0;
};

// What the dialog does: names the file, and on OK hands over the typed
// passphrase; Cancel hands over nothing. Either way the edit is emptied.
class KeyPassphrasePresenter {
public:
    KeyPassphrasePresenter(IKeyPassphraseView& view, std::filesystem::path keyFile)
        : view_(view), keyFile_(std::move(keyFile))
    {
    }
    void Load();
    void OnOK();
    void OnCancel();
    // The passphrase of an OK; nullopt after a cancel. Taken once.
    std::optional<SecretText> TakeResult() { return std::exchange(result_, std::nullopt); }

private:
    IKeyPassphraseView& view_;
    std::filesystem::path keyFile_;
    std::optional<SecretText> result_;
};

class DlgKeyPassphrase : public ui::Dialog, private IKeyPassphraseView {
    Q_OBJECT
public:
    explicit DlgKeyPassphrase(std::filesystem::path keyFile, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    std::optional<SecretText> TakeResult() { return presenter_.TakeResult(); }

private:
    void ShowKeyFile(const std::string& name) override;
    SecretText TakePassphrase() override;

    QLabel* file_ = nullptr;
    QLineEdit* passphrase_ = nullptr;
    KeyPassphrasePresenter presenter_;
};

// Shows the dialog modally over the active window, on the UI thread. Asked
// from another thread it answers as a cancelled dialog: a window is never
// made off the UI thread, and the key then stays closed.
class KeyPassphraseDialogPrompt final : public KeyPassphrasePrompt {
public:
    std::optional<SecretText> AskKeyPassphrase(const std::filesystem::path& keyFile) override;
};

}  // namespace kestra::shell
