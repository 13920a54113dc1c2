// The settings window's tree as data: the global pages, the "Таблицы" and
// "Графики" groups with one item per open document and that document's
// pages. Only pages that have registered a factory appear; a page gated by
// a user right appears only while the right is held.
#pragma once
#include "terminal/core/Net.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::settings {

// Page ids are the numbers of the pages' dialog templates.
namespace page {
inline constexpr int kInfo = 234;             // "Состояние"
inline constexpr int kUi = 224;               // "Интерфейс"
inline constexpr int kNotifications = 405;    // "Оповещения"
inline constexpr int kMetaStockExport = 396;  // "MetaStock"
inline constexpr int kConnection = 222;       // "Соединение"
inline constexpr int kSchemes = 231;          // "Настройки"
inline constexpr int kTableFormat = 225;      // "Формат"
inline constexpr int kTableColors = 228;      // "Шрифт и цвет"
inline constexpr int kWindowColors = 343;     // "Обрамление окна"
inline constexpr int kTableFilter = 227;      // "Фильтр"
inline constexpr int kTableSort = 275;        // "Сортировка"
inline constexpr int kTableExport = 226;      // "Экспорт"
inline constexpr int kChartFormat = 320;      // "Формат"
inline constexpr int kChartColors = 344;      // "Шрифт и цвет"
inline constexpr int kChartExport = 353;      // "Экспорт"
inline constexpr int kTechAnalysis = 384;     // "Теханализ"
}  // namespace page

enum class ConfigGroup { None, Tables, Charts };

// The group a document of that kind is listed under ("TBL" tables, "CH"
// charts); None for every other kind.
ConfigGroup GroupOfDocumentKind(std::string_view kind);

// One row of the page tables: the page, its item text (Windows-1251) and
// the right that gates it.
struct ConfigPageRow {
    int pageId = 0;
    std::string text;
    std::optional<UserRight> right;
};
const std::vector<ConfigPageRow>& GlobalPageRows();
const std::vector<ConfigPageRow>& DocumentPageRows(ConfigGroup group);

// True for the pages that are not per document.
bool IsGlobalPage(int pageId);

struct ConfigTreeNode {
    enum class Kind { Page, Group, Document };
    Kind kind = Kind::Page;
    std::string text;                       // Windows-1251
    int pageId = 0;                         // pages
    ConfigGroup group = ConfigGroup::None;  // groups and documents
    const void* document = nullptr;         // documents
    std::vector<ConfigTreeNode> children;
    friend bool operator==(const ConfigTreeNode&, const ConfigTreeNode&) = default;
};

struct ConfigDocEntry {
    const void* document = nullptr;
    std::string title;
    ConfigGroup group = ConfigGroup::None;
};

struct ConfigTreeRules {
    std::function<bool(UserRight)> hasRight;       // null: every right held
    std::function<bool(int pageId)> isRegistered;  // null: every page exists
    bool Shows(const ConfigPageRow& row) const;
};

// The item of one document with its pages.
ConfigTreeNode DocumentNode(const ConfigDocEntry& doc, const ConfigTreeRules& rules);
// The root items: global pages, then the two groups holding the documents
// (tables first, charts second, each in the order given); documents with an
// empty title are left out.
std::vector<ConfigTreeNode> BuildConfigTree(const std::vector<ConfigDocEntry>& docs, const ConfigTreeRules& rules);

// The settings window's size when a new page replaces the shown one: the
// frame is fitted to the new page's form (growing or shrinking, so it may
// become narrower), but a lower page keeps the old height, so a page swap
// never makes the window lower; a maximised window keeps its size.
struct FrameSize {
    int width = 0, height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
FrameSize FrameSizeAfterPageSwap(FrameSize before, FrameSize fitted, bool maximised);

}  // namespace kestra::settings
