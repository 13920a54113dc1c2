// The pages of one table window in the settings window ("Формат",
// "Шрифт и цвет", "Фильтр", "Сортировка", "Экспорт"): each works on the
// table window held as the settings object when the page is made.
#pragma once
#include <functional>

namespace kestra::ui {
class ColorDialogService;
class FontDialogService;
}  // namespace kestra::ui

namespace kestra::shell {
class CBrokerApp;
}

namespace kestra::settings {

// Registers the table pages with the settings window.
// The colour and font dialogs are asked for each time a page is made.
void RegisterTablePages(shell::CBrokerApp& app, std::function<ui::ColorDialogService&()> colors,
                        std::function<ui::FontDialogService&()> fonts);

}  // namespace kestra::settings
