/*
 * Turns fixed page tables, a list of open documents and two optional predicates into a tree of
 * plain nodes, with no widget involved. BuildConfigTree passes the global rows through
 * ConfigTreeRules::Shows and hangs the results of DocumentNode under the two groups. DocumentNode
 * filters the rows of its document's group the same way, so the item of one newly opened document
 * can be built alone. FrameSizeAfterPageSwap stands apart from the tree and only computes a size.
 */
#include "terminal/settings/ConfigTree.h"

#include "platform/Cp1251.h"

#include <algorithm>

namespace kestra::settings {

ConfigGroup GroupOfDocumentKind(std::string_view kind)
{
    if (kind == "TBL") return ConfigGroup::Tables;
    if (kind == "CH") return ConfigGroup::Charts;
    return ConfigGroup::None;
}

const std::vector<ConfigPageRow>& GlobalPageRows()
{
    static const std::vector<ConfigPageRow> rows{
        {page::kInfo, W("Состояние"), std::nullopt},
        {page::kUi, W("Интерфейс"), std::nullopt},
        {page::kNotifications, W("Оповещения"), UserRight::Alerts},
        {page::kMetaStockExport, "MetaStock", UserRight::Export},
        {page::kConnection, W("Соединение"), std::nullopt},
        {page::kSchemes, W("Настройки"), std::nullopt},
    };
    return rows;
}

const std::vector<ConfigPageRow>& DocumentPageRows(ConfigGroup group)
{
    static const std::vector<ConfigPageRow> tables{
        {page::kTableFormat, W("Формат"), std::nullopt},
        {page::kTableColors, W("Шрифт и цвет"), UserRight::ColorSchemes},
        {page::kWindowColors, W("Обрамление окна"), UserRight::ColorSchemes},
        {page::kTableFilter, W("Фильтр"), std::nullopt},
        {page::kTableSort, W("Сортировка"), std::nullopt},
        {page::kTableExport, W("Экспорт"), UserRight::Export},
    };
    static const std::vector<ConfigPageRow> charts{
        {page::kChartFormat, W("Формат"), std::nullopt},
        {page::kChartColors, W("Шрифт и цвет"), UserRight::ColorSchemes},
        {page::kWindowColors, W("Обрамление окна"), UserRight::ColorSchemes},
        {page::kChartExport, W("Экспорт"), UserRight::Export},
        {page::kTechAnalysis, W("Теханализ"), UserRight::TechAnalysis},
    };
    static const std::vector<ConfigPageRow> none;
    // None gets a static empty table, so the returned reference stays valid and callers can loop
    // over it without a test.
    return group == ConfigGroup::Tables ? tables : group == ConfigGroup::Charts ? charts : none;
}

bool IsGlobalPage(int pageId)
{
    const auto& rows = GlobalPageRows();
    return std::any_of(rows.begin(), rows.end(), [pageId](const ConfigPageRow& r) { return r.pageId == pageId; });
}

bool ConfigTreeRules::Shows(const ConfigPageRow& row) const
{
    // Registration comes first: a page without a factory stays hidden whatever the rights. A row
    // without a right passes the second test.
    if (isRegistered && !isRegistered(row.pageId)) return false;
    return !row.right || !hasRight || hasRight(*row.right);
}

namespace {
ConfigTreeNode PageNode(const ConfigPageRow& row)
{
    // Group and document keep their empty defaults: a page's document is known only from the
    // parent node.
    ConfigTreeNode node;
    node.text = row.text;
    node.pageId = row.pageId;
    return node;
}
}  // namespace

ConfigTreeNode DocumentNode(const ConfigDocEntry& doc, const ConfigTreeRules& rules)
{
    ConfigTreeNode node;
    node.kind = ConfigTreeNode::Kind::Document;
    node.text = doc.title;
    node.group = doc.group;
    node.document = doc.document;
    for (const ConfigPageRow& row : DocumentPageRows(doc.group))
        if (rules.Shows(row)) node.children.push_back(PageNode(row));
    return node;
}

std::vector<ConfigTreeNode> BuildConfigTree(const std::vector<ConfigDocEntry>& docs, const ConfigTreeRules& rules)
{
    std::vector<ConfigTreeNode> roots;
    for (const ConfigPageRow& row : GlobalPageRows())
        if (rules.Shows(row)) roots.push_back(PageNode(row));
    // Both groups are added even with no documents, so items for documents opened later have a
    // parent to go under.
    for (ConfigGroup group : {ConfigGroup::Tables, ConfigGroup::Charts}) {
        ConfigTreeNode node;
        node.kind = ConfigTreeNode::Kind::Group;
        node.text = group == ConfigGroup::Tables ? W("Таблицы") : W("Графики");
        node.group = group;
        for (const ConfigDocEntry& doc : docs)
            if (doc.group == group && !doc.title.empty()) node.children.push_back(DocumentNode(doc, rules));
        roots.push_back(std::move(node));
    }
    return roots;
}

FrameSize FrameSizeAfterPageSwap(FrameSize before, FrameSize fitted, bool maximised)
{
    // A maximised window fills the main window: a lower page leaves it as it
    // is, and a higher one cannot make it any larger.
    if (maximised) return before;
    // From 400x500, a page fitted at 300x350 gives 300x500, while one fitted at 600x700 is taken
    // whole.
    if (fitted.height < before.height) return {fitted.width, before.height};
    return fitted;
}

}  // namespace kestra::settings
