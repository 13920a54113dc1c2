/*
 * Turns the search box's notifications into searches, list contents, menus and host calls. Typing
 * refills the list; the find command searches again and then either offers a menu for the chosen
 * instrument or hands all matches to the results dialog. A menu choice goes back through
 * OnMenuCommand, which reads the box's selection anew. The box and the host are held by reference
 * and must outlive their use here.
 */
#include "terminal/shell/InstrumentSearchPanel.h"

#include "platform/Cp1251.h"
#include "platform/ui/Services.h"
#include "terminal/shell/SecurityActionToolbar.h"

namespace kestra::shell {

// The callbacks capture this, so the panel must stay alive at the same address for as long as the
// box can notify it.
InstrumentSearchPanel::InstrumentSearchPanel(SecurityActionToolbar& box, ISearchHost& host) : box_(box), host_(host)
{
    SecurityActionToolbar::Notifications n;
    n.editChanged = [this] { OnEditChange(); };
    n.selEndOk = [this] { OnSelEndOk(); };
    n.selEndCancel = [this] { OnSelEndCancel(); };
    n.dropDown = [this] { OnDropDown(); };
    n.command = [this](unsigned id) {
        if (id == ID_SEARCH_FIND) OnFind();
    };
    box_.SetNotifications(std::move(n));
}

std::vector<FoundInstrument> InstrumentSearchPanel::SearchInstruments(std::string_view text)
{
    std::vector<FoundInstrument> found;
    // The shell:: prefix is needed because the member of the same name hides the free function.
    // The matches hold strings, not rows, so they stay usable after the reader returns.
    host_.ReadReferenceSets([&](const RowSetFinder& find) { found = shell::SearchInstruments(find, text); });
    return found;
}

void InstrumentSearchPanel::ClearSearch()
{
    box_.SetSearchText("");
    box_.ClearItems();
}

void InstrumentSearchPanel::OnEditChange()
{
    // Read before the list is changed and written back on both paths, so the typed text outlasts
    // the refill.
    const std::string text = box_.GetSearchText();
    if (text.size() < kMinSearchLength) {
        box_.CloseList();
        box_.ClearItems();
        box_.SetSearchText(text);
        return;
    }
    std::vector<FoundInstrument> found = SearchInstruments(text);
    box_.ClearItems();
    if (!found.empty()) {
        for (const SearchListItem& item : ListItemsFor(found, text))
            box_.AddItem(item.text, item.ref);
        box_.OpenList();
    } else {
        box_.CloseList();
    }
    box_.SetSearchText(text);
}

void InstrumentSearchPanel::OnSelEndCancel()
{
    // Keep the typed text as an item without an instrument, so it survives
    // the list closing.
    if (box_.SelectedIndex() < 0 && box_.ItemCount() > 0) box_.InsertUserText(0, box_.GetSearchText());
}

void InstrumentSearchPanel::OnDropDown()
{
    const std::string text = box_.GetSearchText();
    // An item without an instrument is the typed text that OnSelEndCancel put at index 0; it is
    // removed so that the opened list starts with instruments.
    if (box_.ItemCount() > 0 && !box_.ItemRef(0)) box_.DeleteItem(0);
    box_.SetSearchText(text);
}

void InstrumentSearchPanel::OnSelEndOk()
{
    if (box_.SelectedIndex() >= 0) return;  // the box shows the chosen item
    ShowResultsOrNotFound(SearchInstruments(box_.GetSearchText()));
}

void InstrumentSearchPanel::OnFind()
{
    int selected = box_.SelectedIndex();
    std::vector<FoundInstrument> found = SearchInstruments(box_.GetSearchText());
    selected = EffectiveSelection(selected, found.size(), static_cast<std::size_t>(box_.ItemCount()));
    // An item that carries no instrument gives no ref, and is handled as if nothing were selected.
    std::optional<InstrumentRef> ref = selected >= 0 ? box_.ItemRef(selected) : std::nullopt;
    if (!ref) {
        ShowResultsOrNotFound(found);
        return;
    }
    std::optional<bool> inFilter = host_.IsInFilter(*ref);
    if (!inFilter) {
        NotFound();  // the reference tables were reloaded without it
        return;
    }
    lastMenu_ = SearchPopupMenu(*inFilter);
    if (unsigned id = host_.TrackPopupMenu(lastMenu_)) OnMenuCommand(id);
}

void InstrumentSearchPanel::OnMenuCommand(unsigned id)
{
    std::optional<InstrumentRef> ref = SelectedInstrument();
    if (!ref) return;
    // Stays true for an id not handled below, so such a command ends without a message.
    bool ok = true;
    if (id == ID_SEARCH_ADD_TO_FILTER) {
        ok = host_.AddSecurityToFilter(*ref);
        if (ok) host_.FocusMainWindow();
    } else if (id == ID_SEARCH_SHOW_QUOTES || id == ID_SEARCH_BUILD_CHART) {
        std::optional<bool> inFilter = host_.IsInFilter(*ref);
        // Evaluated left to right: a vanished row stops at once, an instrument outside the filter
        // is added first, and only then is the window opened. If opening fails, the filter mark is
        // not taken back.
        ok = inFilter && (*inFilter || host_.AddSecurityToFilter(*ref)) &&
             host_.OpenChartForTableRow(*ref, id == ID_SEARCH_SHOW_QUOTES ? 1 : 0);
    }
    if (!ok) NotFound();
}

void InstrumentSearchPanel::ShowResultsOrNotFound(const std::vector<FoundInstrument>& found)
{
    if (found.empty())
        NotFound();
    else
        host_.ShowSearchResults(found);
}

void InstrumentSearchPanel::NotFound()
{
    host_.Boxes().Show(W("Инструмент не найден!"), W("Поиск"), ui::MbIcon::Information);
}

std::optional<InstrumentRef> InstrumentSearchPanel::SelectedInstrument() const
{
    int selected = box_.SelectedIndex();
    return selected >= 0 ? box_.ItemRef(selected) : std::nullopt;
}

}  // namespace kestra::shell
