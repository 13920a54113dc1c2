// The window helpers of the workbook unit: focusing a control, the Z order
// of a control among its siblings, and choosing a folder.
#pragma once
#include <QList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kestra::components {

// Focuses the control when it is shown, enabled and can take focus;
// otherwise asks the window system directly. A null control is ignored.
void FocusControl(QWidget* control);
// The control's child widgets in Z order, bottom first.
QList<QWidget*> GetWinControls(QWidget* control);
// Moves the control to a place among its siblings (0 the bottom), clamped to
// the list.
void SetZOrderPosition(QWidget* control, int position);
// Orders the controls by their place among their siblings, topmost first.
void SortControls(std::vector<QWidget*>& controls);

// The virtual-key code of a Qt key (letters and digits are their capital
// characters), 0 for a key that has none.
int VirtualKeyOf(int qtKey);

// Asks the user for a folder (file-system folders only) with the caption as
// its title. The path is cleared, then set when a folder was chosen.
bool SelectDirectory(const std::string& caption, std::string* path);

// The folder chooser SelectDirectory asks: the platform's folder dialog
// unless another is installed (a test installs a scripted one).
using TFolderChooser = std::function<std::optional<std::string>(const std::string& caption)>;
class TFolderChooserScope {
public:
    explicit TFolderChooserScope(TFolderChooser chooser);
    ~TFolderChooserScope();
    TFolderChooserScope(const TFolderChooserScope&) = delete;
    TFolderChooserScope& operator=(const TFolderChooserScope&) = delete;

private:
    TFolderChooser previous_;
};

}  // namespace kestra::components
