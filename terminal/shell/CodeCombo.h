// Fills a combo box of an order form from a code-to-name dictionary.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class CEnumData;
class QComboBox;

namespace kestra::shell {

// Empties and fills the combo (see BuildCodeCombo for the texts, item data and
// selection); codes the data store's boards mark hidden are left out. A null
// dictionary leaves the combo as it is.
void FillCodeCombo(QComboBox* combo, const CEnumData* map, std::vector<std::string>& codes, int style, bool addAll,
                   std::string_view select, bool selectFirst);

}  // namespace kestra::shell
