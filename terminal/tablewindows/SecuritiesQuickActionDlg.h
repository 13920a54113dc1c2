// The results dialog of the instrument search (dialog 388, "Результаты
// поиска инструмента"): the found instruments, "* " before those outside the
// instrument filter, and the quick actions on the selected one.
#pragma once
#include <vector>

#include "platform/ui/Dialog.h"
#include "terminal/shell/InstrumentSearch.h"

class CDataStorage;

namespace kestra::shell {
class CBrokerApp;
class ISearchData;
class SecuritiesQuickActionListCtrl;
}  // namespace kestra::shell

namespace kestra::tablewindows {

class DlgSecuritiesQuickAction : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 388;
    static constexpr int kList = 1167;

    DlgSecuritiesQuickAction(std::vector<shell::FoundInstrument> entries, CDataStorage& store,
                             shell::ISearchData& search, shell::CBrokerApp& app, QWidget* parent = nullptr);

    // A command of menu 389 on the selected entry; nothing without a selection.
    void RunCommand(unsigned id);
    shell::SecuritiesQuickActionListCtrl* List() const;

private:
    // The selected entry's index; -1 when none.
    int Selected() const;
    void AddToFilter(int entry);
    void FindInTable(int entry, unsigned id);
    void OpenInNewWindow(int entry);

    std::vector<shell::FoundInstrument> entries_;
    CDataStorage& store_;
    shell::ISearchData& search_;
    shell::CBrokerApp& app_;
};

}  // namespace kestra::tablewindows
