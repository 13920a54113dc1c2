// The settings tree as data: global pages, the two groups, document items
// with their pages, gated by rights and by the pages that exist.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/settings/ConfigTree.h"

namespace kestra::settings {
namespace {

// Item texts, depth shown by leading dots.
void Flatten(const std::vector<ConfigTreeNode>& nodes, int depth, std::vector<std::string>& out)
{
    for (const ConfigTreeNode& n : nodes) {
        out.push_back(std::string(static_cast<std::size_t>(depth), '.') + n.text);
        Flatten(n.children, depth + 1, out);
    }
}
std::vector<std::string> Flat(const std::vector<ConfigTreeNode>& nodes)
{
    std::vector<std::string> out;
    Flatten(nodes, 0, out);
    return out;
}
std::vector<std::string> Ws(std::initializer_list<const char*> utf8)
{
    std::vector<std::string> out;
    for (const char* s : utf8)
        out.push_back(W(s));
    return out;
}

const int kTable = 1, kChart = 2, kOther = 3;

TEST(ConfigTree, WithoutDocumentsOnlyTheGlobalPagesAndTheGroups)
{
    EXPECT_EQ(Flat(BuildConfigTree({}, {})), Ws({"Состояние", "Интерфейс", "Оповещения", "MetaStock", "Соединение",
                                                 "Настройки", "Таблицы", "Графики"}));
}

TEST(ConfigTree, OpenDocumentsUnderTheirGroupsWithTheirPages)
{
    const std::vector<ConfigDocEntry> docs{{&kChart, W("SBER"), ConfigGroup::Charts},
                                           {&kTable, W("Сделки"), ConfigGroup::Tables},
                                           {&kOther, "", ConfigGroup::Tables}};
    ConfigTreeRules rules;
    rules.hasRight = [](UserRight r) { return r != UserRight::Export && r != UserRight::Alerts; };
    const auto tree = BuildConfigTree(docs, rules);
    EXPECT_EQ(Flat(tree), Ws({"Состояние", "Интерфейс", "Соединение", "Настройки", "Таблицы", ".Сделки", "..Формат",
                              "..Шрифт и цвет", "..Обрамление окна", "..Фильтр", "..Сортировка", "Графики", ".SBER",
                              "..Формат", "..Шрифт и цвет", "..Обрамление окна", "..Теханализ"}));
    EXPECT_EQ(tree[4].children[0].document, &kTable);
    EXPECT_EQ(tree[4].children[0].children[0].pageId, page::kTableFormat);
    EXPECT_EQ(tree[5].children[0].children[3].pageId, page::kTechAnalysis);
}

TEST(ConfigTree, OnlyRegisteredPagesAppear)
{
    ConfigTreeRules rules;
    rules.isRegistered = [](int id) { return id == page::kInfo || id == page::kTableFilter; };
    const std::vector<ConfigDocEntry> docs{{&kTable, "T", ConfigGroup::Tables}, {&kChart, "C", ConfigGroup::Charts}};
    EXPECT_EQ(Flat(BuildConfigTree(docs, rules)), Ws({"Состояние", "Таблицы", ".T", "..Фильтр", "Графики", ".C"}));
    // A document item made while the window is open keeps an empty title.
    EXPECT_EQ(DocumentNode({&kOther, "", ConfigGroup::Tables}, rules).children.size(), 1u);
}

TEST(ConfigTree, GroupsByDocumentKind)
{
    EXPECT_EQ(GroupOfDocumentKind("TBL"), ConfigGroup::Tables);
    EXPECT_EQ(GroupOfDocumentKind("CH"), ConfigGroup::Charts);
    EXPECT_EQ(GroupOfDocumentKind("NEWS"), ConfigGroup::None);
    EXPECT_TRUE(IsGlobalPage(page::kConnection));
    EXPECT_FALSE(IsGlobalPage(page::kTableFormat));
}

TEST(ConfigWindowSize, APageSwapFitsTheWindowToThePageButNeverMakesItLower)
{
    const struct {
        FrameSize before, fitted;
        bool maximised;
        FrameSize after;
    } cases[] = {
        {{600, 500}, {700, 650}, false, {700, 650}},  // a higher page: the window grows
        {{600, 500}, {400, 300}, false, {400, 500}},  // a lower, narrower page: narrower, as high as before
        {{600, 500}, {800, 500}, false, {800, 500}},  // as high, wider
        {{600, 500}, {400, 300}, true, {600, 500}},   // maximised: the window stays as it is
        {{600, 500}, {700, 650}, true, {600, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameSizeAfterPageSwap(c.before, c.fitted, c.maximised), c.after)
            << c.fitted.width << "x" << c.fitted.height << (c.maximised ? " maximised" : "");
}

}  // namespace
}  // namespace kestra::settings
