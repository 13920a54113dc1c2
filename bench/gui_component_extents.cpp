// Costs of the component package that a value other than a size drives: a
// panel's title of any length fitted to its title bar, set by the host or
// read from a saved panel settings section, and redrawn at a resize; a table
// of 100,000 rows repainted with one row of its own height, from the
// default to the int's limits, or with long texts in its cells, grouped
// digits among them; titles, cells and tab captions of characters that take
// no room. Each should cost what the pixels it shows cost: the title and the
// caption as a short one, the table as with the default height and short
// texts.
#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <string>

#include "bench/GuiBenchMain.h"
#include "platform/Cp1251.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/panels/PanelSettings.h"
#include "zivozarivid/vcl/IniFile.h"

using namespace kestra;
using namespace kestra::components;

namespace {

// A shown host with one 400x300 panel on it.
struct PanelOnAHost {
    PanelOnAHost()
    {
        InitPanelUnit();
        host = std::make_unique<TKestraScrollBox>();
        host->resize(800, 600);
        host->show();
        PanelManager().Host = host.get();
        panel = new TActivePanel(host->Client());
        panel->Initialize();
        panel->ChangeBounds(0, 0, 400, 300);
        panel->show();
    }
    ~PanelOnAHost()
    {
        host.reset();
        FinalizePanelUnit();
    }
    std::unique_ptr<TKestraScrollBox> host;
    TActivePanel* panel = nullptr;
};

// Letters of the Russian alphabet, as a title has them.
std::string Letters(int n)
{
    const std::string alphabet = W("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ");
    std::string text;
    text.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        text += alphabet[static_cast<std::size_t>(i) % alphabet.size()];
    return text;
}

// The host sets the title, and the title bar is drawn.
void BM_PanelTitleSet(benchmark::State& state)
{
    PanelOnAHost h;
    // Two titles that differ, so that each set draws the title anew.
    std::string titles[2] = {Letters(static_cast<int>(state.range(0))), Letters(static_cast<int>(state.range(0)))};
    titles[1][0] = 'X';
    int k = 0;
    for (auto _ : state) {
        h.panel->SetTitle(titles[k ^= 1]);
        h.panel->PrepareTitle();
    }
}
BENCHMARK(BM_PanelTitleSet)->Name("PanelTitle/Set")->Arg(100)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A saved panel settings section whose title is that long, read and
// applied; then the panel resized by 20 pixels and its title drawn again.
void BM_PanelTitleFromSettings(benchmark::State& state)
{
    PanelOnAHost h;
    zivozarivid::TIniFile file("/nonexistent/panels.ini");
    file.WriteString("PANEL", "NAME_OF_TABLE", Letters(static_cast<int>(state.range(0))));
    file.WriteInteger("PANEL", "WIN_MEASURMENT_WIDTH", 400);
    file.WriteInteger("PANEL", "WIN_MEASURMENT_HEIGHT", 300);
    for (auto _ : state) {
        h.panel->LoadSettings(&file, "PANEL");
        h.panel->PrepareTitle();
        h.panel->ChangeWidth(420);
        h.panel->PrepareTitle();
    }
}
BENCHMARK(BM_PanelTitleFromSettings)
    ->Name("PanelTitle/FromSettingsAndResized")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A 600x400 table of 100,000 rows in 4 columns with its own row heights,
// row 3 of the given height, scrolled to the top, repainted.
void BM_TableRowOfItsOwnHeight(benchmark::State& state)
{
    TInfoTable table;
    table.resize(600, 400);
    table.EndFillIndexes();
    for (int c = 0; c < 4; ++c)
        table.AddColumn()->SetWidth(140);
    table.SetRowsCount(100000);
    for (int r = 0; r < 100000; ++r)
        for (int c = 0; c < 4; ++c)
            table.GetCells(c, r).Text = std::to_string(r * 4 + c);
    table.SetHasOwnRowHeight(true);
    if (state.range(0) != 20) {
        table.GetRows(3)->UseDefaultHeight = false;
        table.GetRows(3)->Height = static_cast<int>(state.range(0));
    }
    table.CalcRowsHeight();
    table.show();
    table.RePaint();
    for (auto _ : state)
        table.RePaint();
}
BENCHMARK(BM_TableRowOfItsOwnHeight)
    ->Name("TableRowOfItsOwnHeight")
    ->Arg(20)
    ->Arg(1)
    ->Arg(-100000)
    ->Arg(-INT_MAX)
    ->Arg(INT_MAX)
    ->Unit(benchmark::kMillisecond);

// The same table with every cell in view holding a text of that many
// letters, repainted.
void BM_TableLongCellTexts(benchmark::State& state)
{
    TInfoTable table;
    table.resize(600, 400);
    table.EndFillIndexes();
    for (int c = 0; c < 4; ++c)
        table.AddColumn()->SetWidth(140);
    table.SetRowsCount(100000);
    const std::string text = Letters(static_cast<int>(state.range(0)));
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 4; ++c)
            table.GetCells(c, r).Text = text;
    table.show();
    table.RePaint();
    for (auto _ : state)
        table.RePaint();
}
BENCHMARK(BM_TableLongCellTexts)
    ->Name("TableLongCellTexts")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A grouped number column (Fixed) whose cells in view hold that many
// digits, repainted: grouped as far as each cell shows it.
void BM_TableLongGroupedCells(benchmark::State& state)
{
    TInfoTable table;
    table.resize(600, 400);
    table.EndFillIndexes();
    for (int c = 0; c < 4; ++c)
        table.AddColumn()->SetWidth(140);
    table.SetRowsCount(1000);
    table.GetCols(1)->Style = csFixed;
    table.GetCols(2)->Style = csInteger;
    const std::string digits(static_cast<std::size_t>(state.range(0)), '7');
    for (int r = 0; r < 20; ++r)
        for (int c : {1, 2})
            table.GetCells(c, r).Text = digits;
    table.show();
    table.RePaint();
    for (auto _ : state)
        table.RePaint();
}
BENCHMARK(BM_TableLongGroupedCells)
    ->Name("TableLongGroupedCells")
    ->Arg(10)
    ->Arg(100)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Characters that take no room: cells in view, a panel's title and a tab's
// caption of that many soft hyphens, line feeds or carriage returns, each
// drawn again: as much as a text of as many letters as its room has pixels.
const char kTakesNoRoom[] = {'\xAD', '\n', '\r'};

void BM_TableCellsOfCharactersThatTakeNoRoom(benchmark::State& state)
{
    TInfoTable table;
    table.resize(600, 400);
    table.EndFillIndexes();
    for (int c = 0; c < 4; ++c)
        table.AddColumn()->SetWidth(140);
    table.SetRowsCount(1000);
    const std::string text(static_cast<std::size_t>(state.range(1)), kTakesNoRoom[state.range(0)]);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 4; ++c)
            table.GetCells(c, r).Text = text;
    table.show();
    table.RePaint();
    for (auto _ : state)
        table.RePaint();
}
BENCHMARK(BM_TableCellsOfCharactersThatTakeNoRoom)
    ->Name("TableCellsTakingNoRoom")
    ->ArgsProduct({{0, 1, 2}, {100, 100000}})
    ->Unit(benchmark::kMillisecond);

void BM_PanelTitleOfCharactersThatTakeNoRoom(benchmark::State& state)
{
    PanelOnAHost h;
    h.panel->SetTitle(std::string(static_cast<std::size_t>(state.range(1)), kTakesNoRoom[state.range(0)]));
    int width = 400;
    for (auto _ : state) {
        h.panel->ChangeWidth(width ^= 20);
        h.panel->PrepareTitle();
    }
}
BENCHMARK(BM_PanelTitleOfCharactersThatTakeNoRoom)
    ->Name("PanelTitleTakingNoRoom/Resized")
    ->ArgsProduct({{0, 1, 2}, {100, 1000000}})
    ->Unit(benchmark::kMillisecond);

// A tab strip of two tabs, the second's caption that many letters (kind 3)
// or characters that take no room, repainted.
void BM_TabCaption(benchmark::State& state)
{
    TKestraTabControl tabs;
    tabs.resize(600, 40);
    tabs.show();
    tabs.AddCaption(W("Сделки"));
    const std::size_t n = static_cast<std::size_t>(state.range(1));
    tabs.AddCaption(state.range(0) == 3 ? Letters(static_cast<int>(n)) : std::string(n, kTakesNoRoom[state.range(0)]));
    tabs.setCurrentIndex(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(tabs.grab());
}
BENCHMARK(BM_TabCaption)
    ->Name("TabCaption/Repaint")
    ->ArgsProduct({{3, 0, 1}, {100, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);

// The same strip resized by a pixel each way and repainted, the second
// caption as long as the strip shows (601 letters) or 1,000,000: the tabs'
// starts follow the strip's length, and a long caption costs what its start
// does.
void BM_TabCaptionResized(benchmark::State& state)
{
    TKestraTabControl tabs;
    tabs.resize(600, 40);
    tabs.show();
    tabs.AddCaption(W("Сделки"));
    tabs.AddCaption(Letters(static_cast<int>(state.range(0))));
    tabs.setCurrentIndex(1);
    int width = 600;
    for (auto _ : state) {
        width = width == 600 ? 599 : 600;
        tabs.resize(width, 40);
        benchmark::DoNotOptimize(tabs.grab());
    }
}
BENCHMARK(BM_TabCaptionResized)->Name("TabCaption/Resized")->Arg(601)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
