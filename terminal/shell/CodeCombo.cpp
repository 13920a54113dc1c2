/*
 * Turns the items BuildCodeCombo makes from a dictionary into combo entries, with the hidden codes
 * decided by the current data store.
 */
#include "terminal/shell/CodeCombo.h"

#include <QComboBox>

#include "platform/Cp1251.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/WindowRules.h"

namespace kestra::shell {

void FillCodeCombo(QComboBox* combo, const CEnumData* map, std::vector<std::string>& codes, int style, bool addAll,
                   std::string_view select, bool selectFirst)
{
    if (!combo || !map) return;
    CBrokerApp* app = CBrokerApp::Get();
    IDataStore* data = app ? app->DataStore() : nullptr;
    CodeComboOptions options{style, addAll, std::string(select), selectFirst};
    CodeComboFill fill = BuildCodeCombo(*map, codes, options,
                                        [data](std::string_view code) { return data && data->IsHiddenCode(code); });
    combo->clear();
    for (const CodeComboItem& item : fill.items)
        combo->addItem(QString::fromStdString(cp1251::ToUtf8(item.text)), item.data);
    // Comes after the items, because adding the first one to an empty combo selects it.
    combo->setCurrentIndex(fill.selected);
}

}  // namespace kestra::shell
