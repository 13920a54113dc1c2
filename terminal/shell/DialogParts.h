// Pieces the shell's windows share: Windows-1251 text to and from Qt, and
// the OK / Cancel button pair of a dialog.
#pragma once
#include <QString>
#include <string>
#include <string_view>
#include <utility>

class QGridLayout;
class QPushButton;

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

}  // namespace kestra
