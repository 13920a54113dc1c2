// The instrument choice of a table window (dialog 349, "Фильтр для столбца"):
// the instruments of the table's rows in an available and a chosen list;
// OK rewrites the window's "FilterQSec" text and lets the table re-filter.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/tablewindows/FieldFilterModel.h"

namespace kestra::ui {
class MessageBoxService;
}

namespace kestra::tablewindows {

class CDlgFieldFilter : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 349;
    static constexpr int kAvailable = 1167;
    static constexpr int kChosen = 1170;
    static constexpr int kAvailableSearch = 1331;
    static constexpr int kChosenSearch = 1332;
    static constexpr int kChoose = 1532;
    static constexpr int kGiveUp = 1533;
    static constexpr int kReset = 1460;

    // `captions`: the captions of the model's columns. `apply` gets the new
    // filter text when OK is pressed.
    CDlgFieldFilter(FieldFilterModel model, std::vector<std::string> captions, ui::MessageBoxService& boxes,
                    std::function<void(const std::string&)> apply, QWidget* parent = nullptr);

    const FieldFilterModel& Model() const { return model_; }
    void OnOK() override;

    // The header click of a list: "(+)" ascending, a second click "(-)".
    void SortByColumn(int list, int column);

private:
    using Side = FieldFilterModel::Side;
    struct ListState {
        int sortColumn = -1;
        bool ascending = false;
    };

    ui::ListView* List(int id) const { return Control<ui::ListView>(id); }
    static Side SideOf(int list) { return list == kChosen ? Side::Chosen : Side::Available; }
    ListState& State(int list) { return list == kChosen ? chosenState_ : availableState_; }
    void AddListRow(int list, const std::string& value);
    void MoveSelected(int source);
    void Reset();
    void SearchChanged(int list, int edit);
    void Resort(int list);

    FieldFilterModel model_;
    std::vector<std::string> captions_;
    ui::MessageBoxService& boxes_;
    std::function<void(const std::string&)> apply_;
    ListState availableState_;
    ListState chosenState_;
};

}  // namespace kestra::tablewindows
