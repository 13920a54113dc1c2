// The pages of one table window in the settings window ("Формат",
// "Фильтр", "Сортировка", "Экспорт"): each works on the table window held
// as the settings object when the page is made.
#pragma once

namespace kestra::shell {
class CBrokerApp;
}

namespace kestra::settings {

// Registers the table pages with the settings window.
void RegisterTablePages(shell::CBrokerApp& app);

}  // namespace kestra::settings
