// The chart's layout in one section "GRAPH_<n>" of a settings file: the
// control's look, its panes and every series with its settings and colours.
#include "zivozarivid/components/core/ScreenBounds.h"
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace kestra::components {

namespace {

std::string Section(int n) { return "GRAPH_" + std::to_string(n); }

// The default goes through the same parser as the file's text, so it must be a valid colour
// itself. It stands in only for a missing key: a key with bad text throws.
TColor ReadColor(const zivozarivid::TIniFile& f, const std::string& section, const std::string& key, const char* def)
{
    const std::string text = f.ReadString(section, key, def);
    const auto color = StringToColor(text);
    if (!color) throw std::invalid_argument("'" + text + "' is not a valid colour");
    return *color;
}

Time64 ReadTime(const zivozarivid::TIniFile& f, const std::string& section, const std::string& key)
{
    const std::string text = f.ReadString(section, key, "0");
    std::int64_t value = 0;
    // The whole text must be one decimal number that fits 64 bits. "12x" stops before the x and is
    // refused, as are a leading space or plus sign; "-5" is accepted. A missing key reads as 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return Time64::FromValue(value);
}

// Ends the update batch however Load leaves.
struct UpdateBatch {
    explicit UpdateBatch(TTrendView& v) : view(v) { view.BeginUpdate(); }
    // Runs on the early way out of an exception too, so a bad value in the file cannot leave the
    // control with its painting switched off.
    ~UpdateBatch() { view.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    UpdateBatch(const UpdateBatch&) = delete;
    UpdateBatch& operator=(const UpdateBatch&) = delete;
    TTrendView& view;
};

}  // namespace

bool TTrendView::Save(int n, zivozarivid::TIniFile* file, bool update)
{
    if (!file) return false;
    const std::string s = Section(n);
    // Erased first, because a smaller layout would otherwise leave the keys of panes and series
    // that no longer exist.
    file->EraseSection(s);
    file->WriteInteger(s, "HorizontalScaleHeight", horizontalScaleHeight_);
    file->WriteInteger(s, "BorderWidth", borderWidth_);
    file->WriteString(s, "WindowColor", ColorToString(windowColor_));
    file->WriteString(s, "BackColor", ColorToString(GetBackColor()));
    file->WriteString(s, "AreaColor", ColorToString(areaColor_));
    {
        // Both ends are read under one lock, so they belong to the same range even while the paint
        // thread is changing the scale.
        const std::lock_guard guard(data_->Scale().Lock());
        // Written as text to keep all 64 bits; ReadTime parses the same form.
        file->WriteString(s, "T0", std::to_string(data_->Scale().T0.GetValue()));
        file->WriteString(s, "T1", std::to_string(data_->Scale().T1.GetValue()));
    }
    file->WriteInteger(s, "WindowsCount", WindowCount());
    // Panes are numbered by their place from the top, not by Number(), so Load builds them again
    // in the same order.
    for (int i = 0; i < WindowCount(); ++i) {
        TTrendWindow& pane = *panes_[static_cast<std::size_t>(i)];
        const std::string p = "Window" + std::to_string(i) + "_";
        file->WriteInteger(s, p + "Left", pane.Surface().GetLeft());
        file->WriteInteger(s, p + "Top", pane.Surface().GetTop());
        file->WriteInteger(s, p + "Width", pane.Surface().GetWidth());
        file->WriteInteger(s, p + "Height", pane.Surface().GetHeight());
        file->WriteString(s, p + "BackColor", ColorToString(pane.BackColor));
        file->WriteString(s, p + "BorderColor", ColorToString(pane.BorderColor));
        file->WriteInteger(s, p + "AutoScale", pane.AutoScale ? 1 : 0);
        // Load reads exactly this many items, so the count and the loop below must use the same
        // list.
        file->WriteInteger(s, p + "ItemsCount", static_cast<int>(pane.Series().size()));
        for (std::size_t j = 0; j < pane.Series().size(); ++j) {
            const TTrendItem& item = *pane.Series()[j];
            const TTrendSettings& t = item.Settings;
            const TDrawSet& d = item.DrawSet;
            // Prefixes add up: the second series of the first pane has keys such as
            // "Window0_Item1_Settings_Code".
            const std::string q = p + "Item" + std::to_string(j) + "_";
            file->WriteString(s, q + "Settings_Code", t.Code);
            file->WriteString(s, q + "Settings_Board", t.Board);
            file->WriteString(s, q + "Settings_CodeView", t.CodeView);
            file->WriteString(s, q + "Settings_Adp", t.Adp);
            file->WriteInteger(s, q + "Settings_Interval", t.Interval);
            file->WriteString(s, q + "Settings_TimeBegin", std::to_string(t.TimeBegin.GetValue()));
            file->WriteString(s, q + "Settings_TimeEnd", std::to_string(t.TimeEnd.GetValue()));
            file->WriteInteger(s, q + "Settings_Intraday", t.Intraday ? 1 : 0);
            file->WriteInteger(s, q + "Settings_History", t.History ? 1 : 0);
            file->WriteInteger(s, q + "Settings_UseTimeBegin", t.UseTimeBegin ? 1 : 0);
            file->WriteInteger(s, q + "Settings_UseTimeEnd", t.UseTimeEnd ? 1 : 0);
            file->WriteInteger(s, q + "Settings_LineType", t.LineType);
            file->WriteInteger(s, q + "Settings_Type", t.Type);
            // Each series keeps its own outline colour.
            file->WriteString(s, q + "Draw_OutlineColor", ColorToString(d.OutlineColor));
            file->WriteInteger(s, q + "Draw_Width", d.Width);
            // The signed cast writes a style of 200 as -56; the unsigned cast in Load turns -56
            // back into 200.
            file->WriteInteger(s, q + "Draw_Style", static_cast<std::int8_t>(d.Style));
            file->WriteString(s, q + "Draw_RiseCandleColor", ColorToString(d.RiseCandleColor));
            file->WriteString(s, q + "Draw_FallCandleColor", ColorToString(d.FallCandleColor));
            file->WriteString(s, q + "Draw_VolumeColor", ColorToString(d.VolumeColor));
        }
    }
    // Without update the disk is not touched and the result is true at once.
    return !update || file->UpdateFile();
}

// Without a file or the section the chart stays as it is. Otherwise values are applied as they are
// read, so when a bad colour or time throws, those before it remain in force. Panes already in the
// chart are not removed; the loaded ones go below them.
void TTrendView::Load(int n, zivozarivid::TIniFile* file)
{
    if (!file) return;
    const std::string s = Section(n);
    if (!file->SectionExists(s)) return;
    // The setters and AddGraph below each ask for a redraw; the batch keeps the window unchanged
    // until all of them are done.
    const UpdateBatch batch(*this);
    // A missing key gives 0 here, not the value the constructor chose. The setter brings the
    // number within its bounds.
    SetHorizontalScaleHeight(file->ReadInteger(s, "HorizontalScaleHeight", 0));
    SetBorderWidth(file->ReadInteger(s, "BorderWidth", 0));
    SetWindowColor(ReadColor(*file, s, "WindowColor", "0"));
    SetBackColor(ReadColor(*file, s, "BackColor", "0"));
    SetAreaColor(ReadColor(*file, s, "AreaColor", "0"));
    // The saved range is checked but not applied: the days it names are
    // only known once the data managers have loaded them.
    ReadTime(*file, s, "T0");
    ReadTime(*file, s, "T1");
    // Counts are taken within what a chart holds: a damaged file costs no
    // more than the largest chart.
    const int panes = BoundedCount(file->ReadInteger(s, "WindowsCount", 0), kMaxChartPanes);
    for (int i = 0; i < panes; ++i) {
        const std::string p = "Window" + std::to_string(i) + "_";
        // With -1 the first AddGraph makes the pane and stores its number here, so the items after
        // it join the same pane.
        int number = -1;
        // This bounds the items of one pane; AddGraph itself refuses series beyond what the whole
        // chart may hold.
        const int items = BoundedCount(file->ReadInteger(s, p + "ItemsCount", 0), kMaxChartSeries);
        for (int j = 0; j < items; ++j) {
            const std::string q = p + "Item" + std::to_string(j) + "_";
            TTrendSettings t;
            t.Code = file->ReadString(s, q + "Settings_Code", "");
            t.Board = file->ReadString(s, q + "Settings_Board", "");
            t.CodeView = file->ReadString(s, q + "Settings_CodeView", "");
            t.Adp = file->ReadString(s, q + "Settings_Adp", "");
            t.Interval = file->ReadInteger(s, q + "Settings_Interval", 0);
            t.TimeBegin = ReadTime(*file, s, q + "Settings_TimeBegin");
            t.TimeEnd = ReadTime(*file, s, q + "Settings_TimeEnd");
            // Both flags default to true, so an item without them is loaded as intraday by the
            // choice further down.
            t.Intraday = file->ReadBool(s, q + "Settings_Intraday", true) ? 1 : 0;
            t.History = file->ReadBool(s, q + "Settings_History", true) ? 1 : 0;
            t.UseTimeBegin = file->ReadBool(s, q + "Settings_UseTimeBegin", false) ? 1 : 0;
            t.UseTimeEnd = file->ReadBool(s, q + "Settings_UseTimeEnd", false) ? 1 : 0;
            // The cast keeps only the low eight bits of what the file holds, so 258 would become
            // 2.
            t.LineType = static_cast<std::int8_t>(file->ReadInteger(s, q + "Settings_LineType", 2));
            t.Type = static_cast<std::int8_t>(file->ReadInteger(s, q + "Settings_Type", 0));
            TDrawSet d;
            // Files written before each series kept its own outline colour
            // hold one per pane.
            const std::string paneOutline = file->ReadString(s, p + "Draw_OutlineColor", "clBlack");
            // The series' own key comes first, then the pane's, then black. With only
            // "Window0_Draw_OutlineColor" set to clRed, each series of that pane gets clRed.
            d.OutlineColor = ReadColor(*file, s, q + "Draw_OutlineColor", paneOutline.c_str());
            d.Width = file->ReadInteger(s, q + "Draw_Width", 1);
            d.Style = static_cast<std::uint8_t>(file->ReadInteger(s, q + "Draw_Style", 0));
            d.RiseCandleColor = ReadColor(*file, s, q + "Draw_RiseCandleColor", "clRed");
            d.FallCandleColor = ReadColor(*file, s, q + "Draw_FallCandleColor", "clBlack");
            d.VolumeColor = ReadColor(*file, s, q + "Draw_VolumeColor", "clSkyBlue");
            // Each saved item is one series, so its settings go into only one of the two places.
            // With both flags set it is added once, through the intraday place; with neither it is
            // passed over.
            if (t.Intraday)
                AddGraph(&number, 0, &t, nullptr, nullptr, &d);
            else if (t.History)
                AddGraph(&number, 0, nullptr, &t, nullptr, &d);
            // The pane's own keys are read once, right after its first series, because the pane
            // exists only from then on.
            if (j == 0 && number != -1) {
                if (TTrendWindow* pane = FindWindow(number)) {
                    // Only the left offset outlasts the layout's next pass;
                    // all are kept within the image, whatever the file says.
                    pane->Surface().SetLeft(
                        std::clamp(file->ReadInteger(s, p + "Left", 0), -kMaxImageSide, kMaxImageSide));
                    pane->SetTop(std::clamp(file->ReadInteger(s, p + "Top", 0), -kMaxImageSide, kMaxImageSide));
                    pane->SetWidth(BoundedImageSide(file->ReadInteger(s, p + "Width", 0)));
                    pane->SetHeight(BoundedImageSide(file->ReadInteger(s, p + "Height", 0)));
                    // Replaces the window colour AddGraph gave the new pane; a file without the
                    // key makes it black.
                    pane->BackColor = ReadColor(*file, s, p + "BackColor", "clBlack");
                    pane->BorderColor = ReadColor(*file, s, p + "BorderColor", "clBlack");
                    pane->AutoScale = file->ReadBool(s, p + "AutoScale", true);
                }
            }
        }
    }
}

}  // namespace kestra::components
