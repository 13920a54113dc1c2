// The main frame's side of the instrument search box: typing searches the
// reference tables and lists name matches, "Найти" (command 33091, Enter)
// offers the chosen instrument's pop-up or the results dialog, and the
// pop-up's commands add to the filter, open quotes or a chart. Instruments
// are held by key; one that a reference reload removed is reported, not used.
#pragma once
#include "platform/ui/MenuDef.h"
#include "terminal/shell/InstrumentSearch.h"
#include <optional>
#include <string>
#include <vector>

namespace kestra::ui {
class MessageBoxService;
}

namespace kestra::shell {

class SecurityActionToolbar;

// The data side of the search: the data store's reference tables and
// instrument filter, the table windows' row operation and the results dialog.
class ISearchData {
public:
    virtual ~ISearchData() = default;
    // Calls `reader` with a finder of the data store's reference row sets
    // by name, the sets held for it: no reload clears them meanwhile.
    virtual void ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader) = 0;
    // Whether the instrument is marked in the instrument filter; none when
    // its row is gone.
    virtual std::optional<bool> IsInFilter(const InstrumentRef& ref) = 0;
    // Marks the instrument (and its board's rows) in the filter; false when its row is gone.
    virtual bool AddSecurityToFilter(const InstrumentRef& ref) = 0;
    // Opens quotes (mode 1) or a chart (mode 0) of the row; false when its row is gone.
    virtual bool OpenChartForTableRow(const InstrumentRef& ref, int mode) = 0;
    // The modal results dialog (388) with the result pairs.
    virtual void ShowSearchResults(const std::vector<FoundInstrument>& found) = 0;
};

// What the search asks of the main frame besides the data: the main frame
// hands the data side on and adds the pop-up, the focus and the boxes.
class ISearchHost : public ISearchData {
public:
    // Shows a pop-up menu at the mouse position; the chosen command, 0 for none.
    virtual unsigned TrackPopupMenu(const ui::MenuDef& menu) = 0;
    virtual void FocusMainWindow() = 0;
    virtual ui::MessageBoxService& Boxes() = 0;
};

class InstrumentSearchPanel {
public:
    // Connects itself to the box's notifications.
    InstrumentSearchPanel(SecurityActionToolbar& box, ISearchHost& host);

    // CMainFrame::SearchInstruments.
    std::vector<FoundInstrument> SearchInstruments(std::string_view text);
    // CMainFrame::ClearSearch (log-out): empty text, no items.
    void ClearSearch();

    // Notifications of the box.
    void OnEditChange();
    void OnSelEndCancel();
    void OnDropDown();
    void OnSelEndOk();
    // Command 33091.
    void OnFind();
    // Commands 33106, 33095, 33096 of the pop-up, on the selected item's instrument.
    void OnMenuCommand(unsigned id);
    // The menu last offered by "Найти" (for inspection).
    const ui::MenuDef& LastPopupMenu() const { return lastMenu_; }

private:
    void ShowResultsOrNotFound(const std::vector<FoundInstrument>& found);
    void NotFound();
    std::optional<InstrumentRef> SelectedInstrument() const;

    SecurityActionToolbar& box_;
    ISearchHost& host_;
    ui::MenuDef lastMenu_;
};

}  // namespace kestra::shell
