/*
 * Gives focus to widgets, reads and changes their stacking order, maps Qt keys to virtual-key
 * codes and asks for a folder. The stacking functions all rest on GetWinControls, whose list
 * positions serve as Z order. The folder question goes through one replaceable function shared by
 * the whole process, which a scope object swaps and later puts back.
 */
#include "zivozarivid/components/ControlHelpers.h"

#include <QFile>
#include <QFileDialog>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"

namespace kestra::components {

namespace {

std::optional<std::string> DialogChooser(const std::string& caption)
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(cp1251::ToUtf8(caption)),
                                                             QString(), QFileDialog::ShowDirsOnly);
    // The dialog returns an empty string when the user cancels.
    if (folder.isEmpty()) return std::nullopt;
    // The folder's name as the file system has it, as the program's text.
    return platform::PathText(std::filesystem::path(QFile::encodeName(folder).toStdString()));
}

TFolderChooser& Chooser()
{
    // Built on first use and returned by reference, so a scope can replace the function that later
    // calls find. Access to it is not locked.
    static TFolderChooser chooser = DialogChooser;
    return chooser;
}

}  // namespace

// The initialiser saves the current chooser before the body installs the new one. Nested scopes
// must end in reverse order, or an outer chooser is put back too early.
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
    // Qt keeps the child list in stacking order, which is why an index in it can serve as a Z
    // position. Dialogs and other windows parented to the control are left out.
    for (QObject* child : control->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) list.push_back(w);
    return list;
}

void SetZOrderPosition(QWidget* control, int position)
{
    if (!control || !control->parentWidget()) return;
    const QList<QWidget*> siblings = GetWinControls(control->parentWidget());
    const int old = static_cast<int>(siblings.indexOf(control));
    // A control that is itself a window has a parent but is not in the list.
    if (old < 0) return;
    position = std::clamp(position, 0, static_cast<int>(siblings.size()) - 1);
    if (position == old) return;
    // The list still holds the control at its old place, hence the two index forms. In A B C D,
    // moving A to 2 puts it under D, giving B C A D; moving D to 1 puts it under B, giving A D B
    // C. Index position + 1 exists because the last place is handled by raise.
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
        // Null and parentless controls get -1 and so end up last; equal places keep their given
        // order.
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

int VirtualKeyOf(int qtKey)
{
    // Qt numbers these keys by their ASCII capitals and digits, so no conversion is needed.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    static constexpr std::pair<int, int> kKeys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},
    };
    for (const auto& [qt, vk] : kKeys)
        if (qt == qtKey) return vk;
    return 0;
}

}  // namespace kestra::components
