// The list of the instrument search results dialog: a right click offers the
// search pop-up with the entries that suit the row, a double click adds a
// marked ("*") instrument to the filter or opens the quotes of another.
#pragma once
#include "platform/ui/MenuDef.h"
#include <QPoint>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>

namespace kestra::shell {

class SecuritiesQuickActionListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Whether a code is a key of "forts_securities".
        std::function<bool(const std::string& code)> isFortsKey;
        // Shows the menu at a screen point; the command goes to the dialog.
        std::function<void(const ui::MenuDef& menu, QPoint screen)> trackMenu;
        // Posts a command to the dialog.
        std::function<void(unsigned id)> postCommand;
    };

    explicit SecuritiesQuickActionListCtrl(QWidget* parent = nullptr);
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // The first column's text of the selected row; none without a selection.
    std::optional<std::string> SelectedCode() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    Hooks hooks_;
};

}  // namespace kestra::shell
