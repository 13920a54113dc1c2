// Pieces the shell's windows share: Windows-1251 text to and from Qt, the
// OK / Cancel button pair of a dialog, and the masked password dialog.
#pragma once
#include <QString>
#include <string>
#include <string_view>
#include <utility>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kestra {

namespace ui {
class Dialog;
}

QString ToQt(std::string_view cp1251);
std::string FromQt(const QString& text);

// The default OK button (id IDOK) and Cancel (IDCANCEL) in one row of the
// grid, wired to the dialog's OnOK and OnCancel.
std::pair<QPushButton*, QPushButton*> AddOkCancel(ui::Dialog& dialog, QGridLayout* grid, int row,
                                                  std::string_view okText, std::string_view cancelText);

// "OK" (the default, id IDOK) and "Отмена" (IDCANCEL) at the right of a row,
// wired to the dialog's OnOK and OnCancel; the caller places the row.
QHBoxLayout* OkCancelRow(ui::Dialog& dialog);

// Lays out a dialog that asks for one password: the title, the prompt, then
// `between` when given (what the password opens), the masked edit of id
// `editId`, which has the focus, and the OK / Cancel row. The edit it returns
// is the dialog's; what is typed is never shown.
QLineEdit* LayOutPasswordDialog(ui::Dialog& dialog, std::string_view title, std::string_view prompt, int editId,
                                QWidget* between = nullptr);

// Whether the caller runs on the UI thread of a running application: a
// dialog is never made anywhere else, and a prompt asked from elsewhere
// answers as a cancelled dialog.
bool OnUiThread();

}  // namespace kestra
