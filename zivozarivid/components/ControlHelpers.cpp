#include "zivozarivid/components/ControlHelpers.h"

#include <QFileDialog>
#include <QWidget>
#include <algorithm>

#include "platform/Cp1251.h"

namespace kestra::components {

namespace {

std::optional<std::string> DialogChooser(const std::string& caption)
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(cp1251::ToUtf8(caption)),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return cp1251::FromUtf8(folder.toStdString());
}

TFolderChooser& Chooser()
{
    static TFolderChooser chooser = DialogChooser;
    return chooser;
}

}  // namespace

TFolderChooserScope::TFolderChooserScope(TFolderChooser chooser) : previous_(std::move(Chooser()))
{
    Chooser() = std::move(chooser);
}

TFolderChooserScope::~TFolderChooserScope() { Chooser() = std::move(previous_); }

void FocusControl(QWidget* control)
{
    if (!control) return;
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The window system focuses what the toolkit would refuse.
    control->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> GetWinControls(QWidget* control)
{
    QList<QWidget*> list;
    if (!control) return list;
    for (QObject* child : control->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) list.push_back(w);
    return list;
}

void SetZOrderPosition(QWidget* control, int position)
{
    if (!control || !control->parentWidget()) return;
    const QList<QWidget*> siblings = GetWinControls(control->parentWidget());
    const int old = static_cast<int>(siblings.indexOf(control));
    if (old < 0) return;
    position = std::clamp(position, 0, static_cast<int>(siblings.size()) - 1);
    if (position == old) return;
    if (position == 0)
        control->lower();
    else if (position == siblings.size() - 1)
        control->raise();
    else if (position > old)
        control->stackUnder(siblings[position + 1]);
    else
        control->stackUnder(siblings[position]);
}

void SortControls(std::vector<QWidget*>& controls)
{
    std::vector<std::pair<int, QWidget*>> pairs;
    for (QWidget* w : controls) {
        const int at = w && w->parentWidget() ? static_cast<int>(GetWinControls(w->parentWidget()).indexOf(w)) : -1;
        pairs.emplace_back(at, w);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < pairs.size(); ++i)
        controls[i] = pairs[i].second;
}

bool SelectDirectory(const std::string& caption, std::string* path)
{
    if (!path) return false;
    path->clear();
    const std::optional<std::string> chosen = Chooser()(caption);
    if (!chosen) return false;
    *path = *chosen;
    return true;
}

}  // namespace kestra::components
