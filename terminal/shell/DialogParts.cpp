#include "terminal/shell/DialogParts.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include <QGridLayout>
#include <QPushButton>

namespace kestra {

QString ToQt(std::string_view cp1251) { return ui::Q(cp1251); }

std::string FromQt(const QString& text) { return ui::S(text); }

std::pair<QPushButton*, QPushButton*> AddOkCancel(ui::Dialog& dialog, QGridLayout* grid, int row,
                                                  std::string_view okText, std::string_view cancelText)
{
    auto* ok = new QPushButton(ToQt(okText), &dialog);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQt(cancelText), &dialog);
    ui::SetControlId(cancel, ui::IDCANCEL);
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnCancel(); });
    return {ok, cancel};
}

}  // namespace kestra
