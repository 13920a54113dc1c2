// The token's password (dialog 414 "Доступ к eToken"), asked by the signer of
// the first signing method whenever it opens the key on the token; and the
// prompt that shows it for the process's signer.
#pragma once
#include <optional>
#include <string>

#include "platform/ui/Dialog.h"
#include "terminal/core/Signer.h"

class QLineEdit;

namespace kestra::shell {

inline constexpr int IDD_TOKEN_PASSWORD = 414;
inline constexpr int IDC_TOKEN_PASSWORD = 1331;

class DlgMessageProETokenPassword : public ui::Dialog {
    Q_OBJECT
public:
    explicit DlgMessageProETokenPassword(QWidget* parent = nullptr);

    void DoDataExchange(ui::DataExchange& dx) override;

    // What was typed, read when OK is pressed (Windows-1251).
    std::string m_password;

private:
    QLineEdit* password_ = nullptr;
};

// Shows the dialog modally over the trader's window, on the UI thread. Asked
// from another thread it answers as a cancelled dialog: a window is never
// made off the UI thread, and the key then stays closed.
class TokenPasswordPrompt final : public PasswordPrompt {
public:
    std::optional<std::string> AskTokenPassword() override;
};

}  // namespace kestra::shell
