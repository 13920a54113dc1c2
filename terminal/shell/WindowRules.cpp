/*
 * Computes window layouts, window names and titles, and combo box rows, keeping nothing between
 * calls. TileLayout gets its cell size from TileCellSize before placing cells, and ParseCopyName
 * takes apart the names MakeCopyName builds. Two functions also change what the caller passes in:
 * TakeCopyNumber records its result in the set, and BuildCodeCombo extends the code list that its
 * items index.
 */
#include "terminal/shell/WindowRules.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/EnumData.h"

namespace kestra::shell {
namespace {

constexpr int kCascadeSize = 300;
constexpr int kCascadeStep = 30;

}  // namespace

std::vector<WinRect> CascadeLayout(int clientWidth, int clientHeight, int count)
{
    const int w = clientWidth - 10, h = clientHeight - 10;
    std::vector<WinRect> out;
    int x = 0, y = 20;
    for (int i = 0; i < count; ++i) {
        x += kCascadeStep;
        y += kCascadeStep;
        // The step comes before the checks, so the first window lands at (30, 50). In a 1000 by
        // 800 client area the sixteenth reaches y = 500, too low for 790, and moves to x = 780;
        // that is too far right for 990, so it restarts at (0, 60).
        if (y + kCascadeSize >= h) {
            x += kCascadeSize;
            y = 30;
        }
        if (x + kCascadeSize >= w) {
            x = 0;
            y = 60;
        }
        out.push_back({x, y, kCascadeSize, kCascadeSize});
    }
    return out;
}

// Tries ever fewer columns while the rows still end above the bottom, keeping the last size that
// fitted. For 400 by 300 and 5 windows, 5, 4 and 3 columns give 80, 100 and 133; 2 columns would
// need 3 rows of 200, so 133 stays.
int TileCellSize(int w, int h, int n)
{
    if (n <= 0) return 0;
    int s = std::min(w, h) / n;
    int r = 1, c = n;
    while (c > 0) {
        if ((w / c) * r >= h) break;
        s = w / c;
        // One column of cells is still shorter than the area: stop there
        // rather than count rows for no columns.
        if (c == 1) {
            c = 0;
            break;
        }
        --c;
        r = (n + c - 1) / c;
    }
    // The loop leaves c one below the last accepted column count, hence c + 1. If even n columns
    // were refused, this is n / (n + 1), which is 0.
    const int rows = n / (c + 1);
    if (rows > 0 && rows * s > h) s = h / rows;
    return s;
}

std::vector<WinRect> TileLayout(int clientWidth, int clientHeight, int count)
{
    const int w = clientWidth - 10, h = clientHeight - 10;
    const int s = TileCellSize(w, h, count);
    std::vector<WinRect> out;
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        out.push_back({x, y, s, s});
        x += s;
        if (x > w - s) {
            x = 0;
            y += s;
        }
    }
    return out;
}

std::string MakeCopyName(int number, std::string_view table)
{
    return FormatStr("~%d~%s", number, std::string(table).c_str());
}

std::optional<CopyName> ParseCopyName(std::string_view name)
{
    if (name.empty() || name[0] != '~') return std::nullopt;
    // Only the second tilde splits the name, so the table part may contain tildes itself.
    auto second = name.find('~', 1);
    if (second == std::string_view::npos) return std::nullopt;
    int number = kestra::AtoI(name.substr(1, second - 1));
    if (number <= 0 || second + 1 >= name.size()) return std::nullopt;
    return CopyName{number, std::string(name.substr(second + 1))};
}

int TakeCopyNumber(std::set<int>& used)
{
    int n = 1;
    // Relies on the set's ascending order: {1, 2, 4} raises n to 3, then 4 ends the search.
    for (int u : used) {
        if (u > n) break;
        if (u == n) ++n;
    }
    used.insert(n);
    return n;
}

std::string CopyWindowTitle(std::string_view sourceTitle, int number, std::optional<std::string_view> groupAccount)
{
    if (groupAccount) return W("Позиции по общему счету - ") + std::string(*groupAccount);
    return FormatStr("%s - %d", std::string(sourceTitle).c_str(), number);
}

bool IsRtsOnlyTable(std::string_view name)
{
    if (name.size() >= 5 && name.starts_with("BIDR")) return true;
    return name == "ISSUE" || name == "QUOTE" || name == "TRADE" || name == "ALL_TRADES" || name == "RTSPOSITIONS";
}

std::string SpecialTableTitle(std::string_view name)
{
    if (name.starts_with("tmpMembersPositions_")) return W("Предпросмотр позиций пользователей");
    if (name.starts_with("FO_tmp_limits_")) return W("Срочный рынок - Предпросмотр ограничений");
    if (name == kGroupPositionsTable) return W("Суммарные позиции по общим счетам");
    return {};
}

bool IsHistoryTable(std::string_view name) { return name == "HISTORDERS" || name == "HISTDEALS"; }

std::optional<GrainCompanion> GrainCompanionOf(std::string_view table)
{
    if (table == "ZORDERBOOK") return GrainCompanion{0, W("Настройка котировок")};
    if (table == "ZGENACTIVE") return GrainCompanion{1, W("Формирование заявок на покупку")};
    return std::nullopt;
}

std::string MakeSecurityKey(std::string_view board, std::string_view code, std::string_view table)
{
    return charts::SecurityKeyOf(board, code, table);
}

CodeComboFill BuildCodeCombo(const CEnumData& map, std::vector<std::string>& codes, const CodeComboOptions& options,
                             const std::function<bool(std::string_view)>& hidden)
{
    CodeComboFill fill;
    if (options.addAll) {
        fill.items.push_back({W("(все)"), 0});
        fill.selected = 0;
    }
    for (const auto& [code, name] : map.GetEntries()) {
        if (hidden && hidden(code)) continue;
        std::string text = name.empty() ? code : name;
        if (options.style < 0)
            text = code + " - " + name;
        else if (options.style > 0)
            text = name + " (" + code + ")";
        codes.push_back(code);
        if (code == options.select) fill.selected = static_cast<int>(fill.items.size());
        // The data value indexes codes, which may already hold entries, while selected indexes
        // items: with "(все)" and an empty list, the first code has data 0 but row 1.
        fill.items.push_back({std::move(text), static_cast<int>(codes.size() - 1)});
    }
    // Matters only when there is no "(все)" row and no shown code matched select.
    if (options.selectFirst && fill.selected < 0 && !fill.items.empty()) fill.selected = 0;
    return fill;
}

WinRect ExtraAccountPlacement(const WinRect& created, const WinRect& restored)
{
    return {restored.x, restored.y, created.width, created.height};
}

}  // namespace kestra::shell
