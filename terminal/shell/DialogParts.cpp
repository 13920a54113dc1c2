/*
 * Converts text between Windows-1251 and Qt strings, and builds the buttons and the password
 * layout that dialogs reuse. AddOkCancel and OkCancelRow both take their pair from MakeOkCancel,
 * which does the wiring, and differ in where they place it. LayOutPasswordDialog stacks its
 * widgets in a column that ends in such a row. The widgets made here are children of the dialog
 * passed in, so callers must neither delete them nor use them after it.
 */
#include "terminal/shell/DialogParts.h"

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace kestra {

QString ToQt(std::string_view cp1251) { return ui::Q(cp1251); }

std::string FromQt(const QString& text) { return ui::S(text); }

namespace {

// The dialog's OK (the default, IDOK) and Cancel (IDCANCEL) buttons, wired
// to its OnOK and OnCancel; the caller places them.
std::pair<QPushButton*, QPushButton*> MakeOkCancel(ui::Dialog& dialog, std::string_view okText,
                                                   std::string_view cancelText)
{
    auto* ok = new QPushButton(ToQt(okText), &dialog);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQt(cancelText), &dialog);
    ui::SetControlId(cancel, ui::IDCANCEL);
    // The dialog is also the context object of the connection, so destroying it disconnects the
    // lambda before its reference can dangle.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnCancel(); });
    return {ok, cancel};
}

}  // namespace

std::pair<QPushButton*, QPushButton*> AddOkCancel(ui::Dialog& dialog, QGridLayout* grid, int row,
                                                  std::string_view okText, std::string_view cancelText)
{
    const auto [ok, cancel] = MakeOkCancel(dialog, okText, cancelText);
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
    return {ok, cancel};
}

QHBoxLayout* OkCancelRow(ui::Dialog& dialog)
{
    // Has no parent yet: the caller must add it to a layout, while the buttons already belong to
    // the dialog.
    auto* row = new QHBoxLayout;
    const auto [ok, cancel] = MakeOkCancel(dialog, "OK", W("Отмена"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QLineEdit* LayOutPasswordDialog(ui::Dialog& dialog, std::string_view title, std::string_view prompt, int editId,
                                QWidget* between)
{
    dialog.setWindowTitle(ToQt(title));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(ToQt(prompt), &dialog));
    if (between) column->addWidget(between);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    ui::SetControlId(edit, editId);
    column->addWidget(edit);
    column->addLayout(OkCancelRow(dialog));
    edit->setFocus();
    return edit;
}

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no UI thread, so the answer is false.
    return app && QThread::currentThread() == app->thread();
}

}  // namespace kestra
