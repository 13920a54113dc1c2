// The list of the user's alert rules ("Настройка оповещений"): one line per
// rule of an open table with its check box; new, changed, deleted and
// switched rules go to the engine at once, which is the only store. Also
// the entry of a table window's "Добавить оповещение...".
#pragma once
#include <optional>
#include <string>

#include "platform/ui/Dialog.h"
#include "terminal/alerts/AlertDialogServices.h"
#include "terminal/alerts/engine/AlertRule.h"

class QTreeWidgetItem;

namespace kestra::ui {
class ListView;
}

namespace kestra::alerts {

inline constexpr int IDD_ALERT_RULES = 409;
inline constexpr int IDC_RULES_LIST = 1562;
inline constexpr int IDC_RULES_NEW = 1554;
inline constexpr int IDC_RULES_CHANGE = 1557;
inline constexpr int IDC_RULES_DELETE = 1561;

class AlertRulesDlg : public ui::Dialog {
    Q_OBJECT
public:
    explicit AlertRulesDlg(AlertDialogServices& services, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnNew();
    void OnChange();
    void OnDelete();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddLine(const SpectatorRule& rule);
    void FillLine(int row, const SpectatorRule& rule);
    void OnItemChanged(QTreeWidgetItem* item);
    // The id the line's rule has in the engine now, found by the rule's key
    // (what the rule stores): a load of the stored rules while the dialog is
    // open numbers them anew. -1, told to the user, when the rule is gone.
    int LineRule(int row);

    AlertDialogServices& services_;
    ui::ListView* list_ = nullptr;
    bool filling_ = false;
    int lastWidth_ = -1;
};

// A table window's new rule: the table fixed, restricted to the rows of the
// keys when any; added to the engine when the user confirms. The new rule's
// id, or nullopt when nothing was added.
std::optional<int> AddTableAlert(AlertDialogServices& services, const std::string& table, const SpectatorKeys& rowKeys,
                                 QWidget* parent);

}  // namespace kestra::alerts
