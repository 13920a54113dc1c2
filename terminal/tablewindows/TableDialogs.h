// The small dialogs of a table window: the grid search and the history
// interval of the history tables.
#pragma once
#include <QPointer>
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"

namespace kestra::tablewindows {

// Finds a text in the grid's cells and moves the focus to the next match.
class DlgGridSearch : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 385;
    static constexpr int kTextId = 1331;
    static constexpr int kFindNextId = 1528;
    static constexpr int kCancelId = 2;

    // `title`: the table's display name (Windows-1251).
    DlgGridSearch(ui::GridView& grid, const std::string& title, QWidget* parent = nullptr);
    // True when a match took the focus; else the "not found" box was shown.
    bool FindNext();

private:
    QPointer<ui::GridView> grid_;
};

// The number of days a history table asks the server for.
class DlgSetupHistoryTableInterval : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 408;
    static constexpr int kDaysId = 1331;
    static constexpr int kDateId = 1560;
    static constexpr int kDaysRadioId = 1542;
    static constexpr int kDateRadioId = 1345;
    static constexpr int kOkId = 1;

    explicit DlgSetupHistoryTableInterval(int days, QWidget* parent = nullptr);
    int GetInterval() const { return days_; }

    void accept() override;

private:
    int days_;
};

}  // namespace kestra::tablewindows
