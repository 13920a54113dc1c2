// The row choice of an alert rule ("Выбор данных"): the rows of the rule's
// table still available on the left, the chosen ones on the right, each
// list with its own search box; OK hands the chosen rows' keys back.
#pragma once
#include "platform/ui/Dialog.h"
#include "terminal/alerts/engine/AlertEditing.h"

namespace kestra::ui {
class ListView;
}

namespace kestra::alerts {

inline constexpr int IDD_ALERT_ROW_CHOICE = 411;
inline constexpr int IDC_ROWS_AVAILABLE = 1565;
inline constexpr int IDC_ROWS_CHOSEN = 1167;
inline constexpr int IDC_ROWS_AVAILABLE_SEARCH = 1331;
inline constexpr int IDC_ROWS_CHOSEN_SEARCH = 1332;
inline constexpr int IDC_ROWS_ADD = 1557;
inline constexpr int IDC_ROWS_REMOVE = 1566;
inline constexpr int IDC_ROWS_CLEAR = 1554;

class AlertRowChoiceDlg : public ui::Dialog {
    Q_OBJECT
public:
    AlertRowChoiceDlg(const CTableProcess& table, const SpectatorKeys& keys, const SpectatorTextContext& context,
                      QWidget* parent = nullptr);
    // After OK: the keys of the chosen rows.
    SpectatorKeys GetChosenKeys() const { return model_.ChosenKeys(); }

private:
    void ShowLists();
    void Move(bool toChosen);

    RowChoiceModel model_;
    ui::ListView* available_ = nullptr;
    ui::ListView* chosen_ = nullptr;
};

}  // namespace kestra::alerts
