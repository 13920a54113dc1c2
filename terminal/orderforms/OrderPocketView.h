// The pocket pane of the order window: the prepared operations the data
// store keeps (one pocket text each), listed in nine columns, with execute,
// delete and save-to-file of the selected ones. The list reads an entry only
// when its row comes on screen (PocketList), so the window opens on a pocket
// of any size in the time of a screen of rows; the rows the trader chose
// stay with their entries whatever the pocket does meanwhile.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "terminal/core/ConfigServices.h"
#include "terminal/orderforms/presenters/PocketList.h"
#include "terminal/orders/OrderSend.h"

#include "platform/ui/MenuDef.h"
#include "platform/ui/SourceListView.h"

namespace kestra::ui {
class FileDialogService;
}  // namespace kestra::ui

namespace kestra::orderforms {

enum : unsigned {
    ID_POCKET_EXECUTE = 32925,
    ID_POCKET_DELETE = 32926,
    ID_POCKET_SAVE = 33058,
    ID_POCKET_IMPORT = 33044,  // the application's order import
};
inline constexpr int IDC_POCKET_GRID = 101;

// The right-button menu of the pocket ("PORTFOLIO").
ui::MenuDef PocketPopupMenu();

class COrderPortfolioView : public QWidget {
public:
    COrderPortfolioView(IConfigDataStore& pocket, orders::OrderServices& services, orders::OrderSendServices& send,
                        ui::FileDialogService& files, QWidget* parent = nullptr);
    ~COrderPortfolioView() override;

    // Lists the pocket as it is now; the entries chosen before stay chosen.
    void Reload();
    // Lists the orders appended to the pocket since the list last read it,
    // reading only those; a pocket that holds fewer orders than the list
    // read is listed anew.
    void ShowAppended();
    ui::SourceListView& Grid() const { return *grid_; }
    // What the list holds of the pocket, and what it has read of it.
    const PocketList& List() const { return list_; }

    // Whether the pocket commands apply: something is selected.
    bool HasSelection() const;
    // Sends the selected entries (after a yes); the sent ones leave the pocket.
    // Each command acts on the entries selected when the trader gave it,
    // found in the pocket by their texts after its question: a pocket read
    // back meanwhile moves no command to another entry.
    void Execute();
    // Deletes the selected entries after a yes.
    void Delete();
    // Writes the selected entries to an order file, one line each.
    void SaveToFile();
    // Takes the row's entry out of the pocket (the caller owns it); null for
    // a row without an entry, and for an entry of a kind the session does
    // not offer now, which stays (the trader is told why).
    std::unique_ptr<orders::COrderData> TakeEntry(int row);
    // Runs one of the commands above; false for any other id.
    bool OnCommand(unsigned id);
    // What Esc in the list does: closes the order window.
    void SetCloseWindow(std::function<void()> close) { close_ = std::move(close); }
    // The right-button menu at a screen point; the import goes to the main window.
    void TrackMenu(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<orders::COrderData> Entry(const std::string& text) const;
    bool Ask(const char* verb, int count);
    // The pocket texts of the selected rows, in their order.
    std::vector<std::string> SelectedTexts() const;
    // Takes `entries` out of the pocket as it is now (an entry chosen twice
    // goes twice); one no longer there is no matter.
    void Drop(const std::vector<std::string>& entries);
    // The same, an entry with a text after it taking that text in its place.
    // The other entries stay in the pocket as they are.
    void Settle(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries);
    // Where each of `chosen` is among the pocket's `entries`, an entry there
    // twice found twice; npos for one that is no longer there.
    static std::vector<std::size_t> FindEntries(const std::vector<PocketEntry>& entries,
                                                const std::vector<std::string>& chosen);

    class Rows;

    IConfigDataStore& pocket_;
    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    ui::FileDialogService& files_;
    PocketList list_;
    std::unique_ptr<Rows> rows_;
    ui::SourceListView* grid_;
    std::function<void()> close_;
};

}  // namespace kestra::orderforms
