// The instrument search box on its tool bar: an editable drop-down whose items
// are found instruments (each with its row set and key as item data) or the
// user's own text (no item data). It only shows and reports; what typing,
// choosing and "Найти" do is InstrumentSearchPanel's.
#pragma once
#include "terminal/shell/InstrumentSearch.h"
#include <QComboBox>
#include <QCompleter>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class QToolBar;

namespace kestra::ui {
class ActionRegistry;
}

namespace kestra::shell {

class SecurityActionToolbar : public QObject {
    Q_OBJECT
public:
    // What the box reports; unset ones are ignored.
    struct Notifications {
        std::function<void()> editChanged;      // the user changed the edit text
        std::function<void()> selEndOk;         // an item was chosen in the list
        std::function<void()> selEndCancel;     // the list closed without a choice
        std::function<void()> dropDown;         // the list is about to open from its button
        std::function<void(unsigned)> command;  // Enter in the box: ID_SEARCH_FIND
    };

    explicit SecurityActionToolbar(QObject* parent = nullptr);
    ~SecurityActionToolbar() override;

    void SetNotifications(Notifications n) { notify_ = std::move(n); }

    // Puts the box (200 pixels wide, its list 150 high) in place of the bar's
    // item 33090; appended when the bar has no such item.
    void CreateSearchBox(QToolBar& bar, const ui::ActionRegistry* actions = nullptr);
    QComboBox* Box() const { return box_; }

    std::string GetSearchText() const;
    // Sets the edit text with the caret after its last character.
    void SetSearchText(std::string_view text);
    // Deletes all items, last first.
    void ClearItems();
    // Appends an item with its instrument.
    void AddItem(std::string_view text, const InstrumentRef& ref);
    // An item without item data (the user's own text) at `index`.
    void InsertUserText(int index, std::string_view text);
    void DeleteItem(int index);
    int ItemCount() const;
    // The selected item, -1 for none.
    int SelectedIndex() const;
    // The instrument of an item; none for the user's own text or outside the items.
    std::optional<InstrumentRef> ItemRef(int index) const;
    std::string ItemText(int index) const;
    // Opens the list when the box has items, with no item selected.
    void OpenList();
    void CloseList();
    bool IsListOpen() const;

private:
    struct Quiet;
    void WatchListClosing();

    QPointer<QComboBox> box_;
    QPointer<QCompleter> list_;
    Notifications notify_;
    bool chosen_ = false;
    int quiet_ = 0;
};

}  // namespace kestra::shell
