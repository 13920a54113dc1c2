// The component package as a host drives it, painted offscreen: a chart
// loaded from a layout section ("[GRAPH_1]") and fed ticks ("[TICKS]": a
// time in milliseconds, a price's mantissa, a volume and the price's
// decimals a line); a table given
// counts, heights, widths, column styles and texts ("[TABLE]": a command a
// line); a panel read from a saved settings section ("[PANEL]"); property
// writes on all three ("[PROPS]": name=value); titles for the panel, a
// column, a tab and a chart series ("[TITLES]"). A text may be made long:
// "long" in the table and a title "*N text" repeat their text to N
// characters, so a few bytes reach the lengths (a million characters and
// more) whose cost a paint must not follow. Everything is painted, resized
// and painted again; the chart only once its data manager has taken the
// ticks. Its options give each input a time limit, so an input that makes
// one paint or load slow is a finding as a crash is.
#include <QApplication>
#include <QFont>
#include <QMetaProperty>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz/Scratch.h"
#include "fuzz/Sections.h"
#include "platform/Cp1251.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

using namespace kestra;
using namespace kestra::components;

namespace {

// A host's counts cost what they ask for (cells are made for them); the
// table's own bounds hold those. The target looks for costs that follow
// other values, so it asks for few.
constexpr int kMostRows = 2000;
constexpr int kMostColumns = 64;
// The longest text the input makes: 4 MB, past where a cost that follows a
// text's length takes seconds.
constexpr long long kMostTextLength = 1 << 22;

// The text repeated to `length` characters (within kMostTextLength); "\n"
// and "\r" in it stand for a line feed and a carriage return, which a line
// of the input cannot hold.
std::string Repeated(std::string text, long long length)
{
    for (const auto& [escape, c] : {std::pair{"\\n", '\n'}, std::pair{"\\r", '\r'}})
        for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + 1))
            text.replace(at, 2, 1, c);
    if (text.empty()) return {};
    const auto n = static_cast<std::size_t>(std::clamp<long long>(length, 0, kMostTextLength));
    // By doubling: a few copies, however short the text repeated.
    std::string out = text.substr(0, n);
    out.reserve(n);
    while (out.size() < n)
        out.append(out, 0, std::min(out.size(), n - out.size()));
    return out;
}

// A title line: "*N text" is the text repeated to N characters.
std::string Title(const std::string& line)
{
    if (line.size() < 2 || line[0] != '*') return line;
    char* end = nullptr;
    const long long n = std::strtoll(line.c_str() + 1, &end, 10);
    if (end == line.c_str() + 1) return line;
    return Repeated(*end == ' ' ? std::string(end + 1) : std::string(end), n);
}

struct Sections {
    std::vector<std::string> ticks, table, props, titles;
};

Sections Split(std::string_view input)
{
    Sections s;
    fuzz::SplitSections(input, [&s](const std::string& head) -> std::vector<std::string>* {
        if (head == "[TICKS]") return &s.ticks;
        if (head == "[TABLE]") return &s.table;
        if (head == "[PROPS]") return &s.props;
        if (head == "[TITLES]") return &s.titles;
        return nullptr;
    });
    return s;
}

long long Number(const std::string& text)
{
    char* end = nullptr;
    return std::strtoll(text.c_str(), &end, 10);
}

std::vector<long long> Numbers(const std::string& line)
{
    std::vector<long long> out;
    const char* p = line.c_str();
    while (*p) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

// A mantissa and decimals packed as the type packs them, the mantissa's
// high bits lost as a feed's would be.
std::int64_t Packed(long long mantissa, long long decimals)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(mantissa) * 16 + static_cast<std::uint64_t>(decimals));
}

int Int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// A property write as the designer or a host makes it: a number for the
// whole-number, colour and boolean properties, a size for a font, a text.
void WriteProperty(QObject& object, const std::string& name, const std::string& value)
{
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    if (index < 0) return;
    const QMetaProperty p = meta->property(index);
    long long n = Number(value);
    if (name == "RowsCount") n = std::min<long long>(n, kMostRows);
    if (name == "ColsCount") n = std::min<long long>(n, kMostColumns);
    switch (p.metaType().id()) {
    case QMetaType::QFont: {
        QFont f;
        if (n < 0)
            f.setPixelSize(std::max(1, Int(-n)));
        else
            f.setPointSize(std::max(1, Int(n)));
        p.write(&object, f);
        break;
    }
    case QMetaType::QString: p.write(&object, QString::fromStdString(cp1251::ToUtf8(value))); break;
    case QMetaType::QColor: p.write(&object, QColor::fromRgba(static_cast<QRgb>(n))); break;
    case QMetaType::Bool: p.write(&object, n != 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: p.write(&object, Int(n)); break;
    default: break;
    }
}

void DriveTable(TInfoTable& table, const std::vector<std::string>& commands)
{
    for (const std::string& line : commands) {
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const std::vector<long long> n = Numbers(rest);
        const auto at = [&](std::size_t i) { return i < n.size() ? n[i] : 0; };
        const int rows = table.GetRowsCount(), cols = table.GetColsCount();
        try {
            if (verb == "cols") {
                table.SetColsCount(Int(std::min<long long>(at(0), kMostColumns)));
            } else if (verb == "rows") {
                table.SetRowsCount(Int(std::min<long long>(at(0), kMostRows)));
            } else if (verb == "own") {
                table.SetHasOwnRowHeight(at(0) != 0);
            } else if (verb == "height" && rows > 0) {
                TRow* row = table.GetRows(static_cast<int>(static_cast<unsigned long long>(at(0)) % rows));
                row->UseDefaultHeight = false;
                row->Height = Int(at(1));
                table.CalcRowsHeight();
            } else if (verb == "width" && cols > 0) {
                TCol* col = table.GetCols(static_cast<int>(static_cast<unsigned long long>(at(0)) % cols));
                if (at(2) != 0)
                    col->Width = Int(at(1));  // past the setter, as a host may
                else
                    col->SetWidth(Int(at(1)));
            } else if (verb == "text" && rows > 0 && cols > 0) {
                const std::size_t second = rest.find(' ', rest.find(' ') + 1);
                table
                    .GetCells(static_cast<int>(static_cast<unsigned long long>(at(0)) % cols),
                              static_cast<int>(static_cast<unsigned long long>(at(1)) % rows))
                    .Text = second == std::string::npos ? "" : rest.substr(second + 1);
            } else if (verb == "long" && rows > 0 && cols > 0) {
                // "long col row length text": the text repeated to the length.
                std::size_t third = rest.find(' ');
                for (int i = 0; i < 2 && third != std::string::npos; ++i)
                    third = rest.find(' ', third + 1);
                table
                    .GetCells(static_cast<int>(static_cast<unsigned long long>(at(0)) % cols),
                              static_cast<int>(static_cast<unsigned long long>(at(1)) % rows))
                    .Text = third == std::string::npos ? "" : Repeated(rest.substr(third + 1), at(2));
            } else if (verb == "style" && cols > 0) {
                // Every column style: the number columns' cells are grouped.
                table.GetCols(static_cast<int>(static_cast<unsigned long long>(at(0)) % cols))->Style =
                    static_cast<TColStyle>(static_cast<unsigned long long>(at(1)) % (csBOOL + 1));
            } else if (verb == "vscroll") {
                table.SetVerticalPos(80, Int(at(0)));
            } else if (verb == "cursor") {
                table.SetItemIndex(Int(at(0)));
            } else if (verb == "hide" && cols > 0) {
                table.GetCols(static_cast<int>(static_cast<unsigned long long>(at(0)) % cols))->SetVisible(false);
            }
        } catch (const EInfoTableExcept&) {
            // The table's refusal, as a host meets it.
        }
    }
}

// Ticks from the input's lines, served to one series of the chart; the wait
// for the chart's threads to take them has a deadline of its own.
void FeedChart(TTrendView& view, const std::vector<std::string>& lines)
{
    TTrendSettings s;
    s.Code = "FUZZ";
    s.CodeView = "FUZZ";
    s.Interval = si1Minute;
    TDrawSet draw;
    int number = -1;
    if (!view.AddGraph(&number, 0, &s, nullptr, nullptr, &draw)) return;
    TDataMgr* data = view.FindData(&s);
    if (!data) return;
    auto request = std::make_shared<TDataRequest>();
    for (const std::string& line : lines) {
        const std::vector<long long> n = Numbers(line);
        if (n.empty()) continue;
        // Raw values as a feed delivers them: a price's mantissa with the
        // decimals a fourth number gives (2 unless it says) packed into its
        // last four bits, so decimals past the type's reach the chart too; a
        // fourth number outside 0-15 gives the price's raw value itself,
        // null or any other. A volume's decimals come from a fifth number.
        const long long decimals = n.size() > 3 ? n[3] : 2;
        const long long price = n.size() > 1 ? n[1] : 0;
        const long long volume = n.size() > 2 ? n[2] : 0;
        request->Push({Time64::FromValue(n[0]), decimals >= 0 && decimals <= 15 ? Packed(price, decimals) : price,
                       Packed(volume, n.size() > 4 ? n[4] & 15 : 0)});
    }
    request->SetComplete();
    data->SetRequest(request);
    // The chart is painted with its data: a feed never taken is caught by
    // the input's time limit, as a slow paint is.
    while (!request->IsServed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
}

void Paint(QWidget& w)
{
    (void)w.grab();
    w.resize(w.width() / 2 + 1, w.height() + 37);
    (void)w.grab();
}

}  // namespace

// The system's font library keeps what it reads of the font files for the
// process's life, out of the leak checker's sight.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libfreetype.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    InitPanelUnit();
    // The first paint loads the fonts and the style: done here, so that the
    // time limit of the first input counts only what the input asks for.
    const char* warm = "[TICKS]\n762948000000 2800 1\n[TABLE]\ntext 0 0 x\n[TITLES]\nx\n";
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(warm), std::strlen(warm));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = fuzz::ScratchFolder("components") / "input.ini";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    zivozarivid::TIniFile ini(file);
    Sections s = Split(input);
    for (std::string& t : s.titles)
        t = Title(t);

    // The chart: a layout, ticks, property writes, a paint at two sizes.
    {
        QWidget parent;
        parent.resize(500, 400);
        auto* view = new TTrendView(&parent);
        view->resize(400, 250);
        // Loaded and set in one update, then fed in another, as a host
        // opening a layout does: the chart is painted once as its layout
        // makes it and once with its data, where every setter and every day
        // the feed posts would paint the whole of it again otherwise, a
        // dozen paints of the same pixels an input.
        view->BeginUpdate();
        // A chart never shown is told its size only when it is first
        // grabbed, a paint more an input: it is told in the update.
        QResizeEvent resized(view->size(), QSize());
        QCoreApplication::sendEvent(view, &resized);
        view->setAttribute(Qt::WA_PendingResizeEvent, false);
        try {
            view->Load(1, &ini);
        } catch (const std::exception&) {
            // A layout the chart refuses, as its host is told.
        }
        for (const std::string& p : s.props)
            if (const std::size_t eq = p.find('='); eq != std::string::npos)
                WriteProperty(*view, p.substr(0, eq), p.substr(eq + 1));
        view->EndUpdate();
        view->BeginUpdate();
        FeedChart(*view, s.ticks);
        view->ShowAll();
        view->EndUpdate();
        Paint(*view);
    }

    // The table.
    {
        TInfoTable table;
        table.resize(320, 200);
        table.EndFillIndexes();
        // Set up and driven in one update, as a host fills a table, and
        // painted once at its end: what a command leaves is what a shorter
        // input paints, so a paint after every command would only paint the
        // same cells again.
        table.BeginUpdate();
        table.SetColsCount(4);
        table.SetRowsCount(50);
        for (const std::string& p : s.props)
            if (const std::size_t eq = p.find('='); eq != std::string::npos)
                WriteProperty(table, p.substr(0, eq), p.substr(eq + 1));
        for (std::size_t i = 0; i < s.titles.size() && table.GetColsCount() > 0; ++i)
            table.GetCols(static_cast<int>(i % static_cast<std::size_t>(table.GetColsCount())))->SetTitle(s.titles[i]);
        table.show();
        DriveTable(table, s.table);
        table.EndUpdate();
        Paint(table);
    }

    // The panel, on a host of its own.
    {
        TKestraScrollBox host;
        host.resize(500, 400);
        host.show();
        PanelManager().Host = &host;
        auto* panel = new TActivePanel(host.Client());
        panel->Initialize();
        panel->ChangeBounds(0, 0, 300, 200);
        panel->show();
        panel->LoadSettings(&ini, "PANEL");
        for (const std::string& p : s.props)
            if (const std::size_t eq = p.find('='); eq != std::string::npos)
                WriteProperty(*panel, p.substr(0, eq), p.substr(eq + 1));
        for (const std::string& t : s.titles) {
            panel->SetTitle(t);
            panel->PrepareTitle();
        }
        Paint(*panel);
        delete panel;
        PanelManager().Host = nullptr;
    }

    // The tab strip, its captions the titles, drawn by itself and by the toolkit.
    {
        TKestraTabControl tabs;
        tabs.resize(400, 30);
        for (const std::string& t : s.titles)
            tabs.AddCaption(t);
        for (const bool own : {true, false}) {
            tabs.OwnerDraw = own;
            Paint(tabs);
        }
    }
    return 0;
}
