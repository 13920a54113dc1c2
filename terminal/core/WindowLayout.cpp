// Window placement, frame appearance and the list of open windows per profile.
#include "terminal/core/WindowLayout.h"

#include "terminal/core/Config.h"
#include "terminal/core/StoredSettings.h"
#include "terminal/core/StrUtils.h"

namespace {

// Where the full-screen flag lives in machineFile_ while the program runs: LoadWindowPlacement
// copies it there from the user's section and SaveWindowPlacement copies it back.
constexpr std::string_view kFullScreenSection = "MainWindow";
constexpr std::string_view kFullScreenKey = "bFullScr";

// Lets SaveWindowPlacement avoid storing a minimised state for the main window.
bool IsMinimized(int showCmd)
{
    return showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINNOACTIVE;
}

// Empty parts between separators are kept, but a trailing separator adds none and an empty text
// gives no parts at all.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::string rest(text);
    while (!rest.empty())
        parts.push_back(CutToken(rest, separator));
    return parts;
}

}  // namespace

std::string FormatWindowRect(const SRect& r) { return FormatStr("%d\t%d\t%d\t%d", r.left, r.top, r.right, r.bottom); }

// A missing or empty coordinate ends the reading at once, while a refused one is noted and the
// loop goes on, so that one call names each bad corner.
std::optional<SRect> ParseWindowRect(std::string_view text, std::vector<std::string>* notes, std::string_view section)
{
    const auto parts = Split(text, '\t');
    if (parts.size() < 4) return std::nullopt;
    SRect r;
    bool taken = true;
    const std::pair<const char*, int*> corners[] = {
        {"WndRect/Left", &r.left}, {"WndRect/Top", &r.top}, {"WndRect/Right", &r.right}, {"WndRect/Bottom", &r.bottom}};
    for (std::size_t i = 0; i < 4; ++i) {
        // A coordinate not given fails the text as a short one does.
        if (parts[i].empty()) return std::nullopt;
        // The shared row is copied so that its key can name the corner in the note.
        kestra::StoredSetting setting = kestra::stored::kWndRectCoordinate;
        setting.key = corners[i].first;
        const kestra::StoredValue read = kestra::ReadStoredValue(setting, &parts[i]);
        if (read.how != kestra::StoredRead::Taken) {
            if (notes) notes->push_back(kestra::StoredValueNote(section, setting, parts[i], read.how));
            taken = false;
            // The row's default is NaN, which must not reach the cast to int below.
            continue;
        }
        *corners[i].second = static_cast<int>(read.value);
    }
    // A rectangle of no width or height fails without a note: "100\t50\t100\t400" has left equal
    // to right and gives nullopt.
    if (!taken || r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

// The order here must match the part numbers ApplyFrameLookText takes: 0 to 3 for the measures and
// options, 4 to 8 for the colours.
std::string FormatFrameLook(const SFrameLook& look)
{
    std::string text =
        FormatStr("%d\x01%d\x01%d\x01%d", look.borderWidth, look.captionHeight, look.innerBorder, look.optionBits);
    for (const auto color : look.colors)
        text += FormatStr("\x01%d", color);
    return text;
}

std::vector<std::string> ApplyFrameLookText(std::string_view text, SFrameLook& look, std::string_view section)
{
    std::vector<std::string> parts;
    std::string_view rest = text;
    // Split would drop an empty last part. This loop keeps each one, so a part's number always
    // tells which value it is. An empty text gives one empty part, which take skips.
    for (;;) {
        const auto at = rest.find('\x01');
        parts.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    // Each part by its own limits, the frame's value its default; an empty
    // part is a value not given.
    std::vector<std::string> notes;
    // The target's present value goes in as the row's default, so a refused part leaves the frame
    // as it was and only adds a note. Parts beyond the end of a short text are skipped.
    auto take = [&](std::size_t i, std::string_view name, double min, double max, int& target) {
        if (i >= parts.size() || parts[i].empty()) return;
        const kestra::StoredSetting setting{name, kestra::SettingType::Integer, min, max, static_cast<double>(target)};
        target = static_cast<int>(kestra::ReadStoredValue(setting, parts[i], section, &notes).value);
    };
    take(0, "DiaWnd/BorderWidth", 0, 3, look.borderWidth);
    take(1, "DiaWnd/CaptionHeight", 4, 26, look.captionHeight);
    take(2, "DiaWnd/InnerBorder", 1, 19, look.innerBorder);
    // Option bits of 0 are none given.
    if (parts.size() > 3 && parts[3] != "0") take(3, "DiaWnd/Options", -2147483648.0, 2147483647.0, look.optionBits);
    for (std::size_t i = 0; i < look.colors.size(); ++i) {
        // take writes through an int reference, so the colour goes through a local and back.
        int color = look.colors[i];
        take(4 + i, "DiaWnd/Color" + std::to_string(i + 1), -1, 0xFFFFFF, color);
        look.colors[i] = color;
    }
    return notes;
}

// Starts from the window's present placement, so whatever the settings do not give stays as it is.
// The window's own rectangle sets place, size and show state. A fallback one gives only the size.
void CConfig::LoadWindowPlacement(IPlacementWindow& window, std::string_view own, std::string_view fallback)
{
    SWindowPlacement placement = window.GetPlacement();
    const IniSection* ownSection = userFile_.FindSection(own);
    const IniSection* fallbackSection = userFile_.FindSection(fallback);
    // When both names are the same section, it counts as the fallback, so a window opened from its
    // template does not take the template's position.
    const bool ownRect = ownSection && own != fallback && ownSection->values.contains("WndRect");
    const std::string text = ReadString(ownRect ? ownSection : fallbackSection, nullptr, "WndRect");
    std::vector<std::string> rectNotes;
    // Called only where the window has a rectangle of its own; a template's WndShow is therefore
    // never used without one.
    const auto readShow = [&] {
        kestra::StoredValueReader reader(ownSection, own, fallbackSection, fallback);
        const int show = reader.Int(kestra::stored::kWndShow);
        NameUntakenValues(reader.Notes());
        return show;
    };

    if (text.empty()) {
        // With nothing stored, an ordinary window becomes 300 by 200 at its present corner; the
        // main and extra account windows keep their size.
        if (window.GetRole() == WindowRole::Other) {
            placement.normal.right = placement.normal.left + 300;
            placement.normal.bottom = placement.normal.top + 200;
        }
        placement.showCmd = SW_SHOWNORMAL;
    } else if (const auto rect = ParseWindowRect(text, &rectNotes, ownRect ? own : fallback)) {
        // For a template text "10\t20\t410\t320" and a window at 50, 60, the size is 400 by 300,
        // so right becomes 450 and bottom 360.
        if (ownRect) {
            placement.normal = *rect;
            placement.showCmd = readShow();
        } else {
            // A template's rectangle gives the size only.
            placement.normal.right = placement.normal.left + rect->Width();
            placement.normal.bottom = placement.normal.top + rect->Height();
            placement.showCmd = SW_SHOWNORMAL;
        }
    } else if (ownRect) {
        // The window's own rectangle was refused: it keeps its present one but still gets its
        // stored show state.
        placement.showCmd = readShow();
    }
    window.SetPlacement(placement);
    NameUntakenValues(rectNotes);

    if (window.GetRole() != WindowRole::Main) return;
    // The raw text is kept even when it did not parse; SaveWindowPlacement only asks whether there
    // was one.
    startupRect_ = text;
    // Only the window's own section is asked, never the fallback. The answer goes to machineFile_,
    // where SaveWindowPlacement looks for it.
    const std::string fullScreen = ReadString(ownSection, nullptr, kFullScreenKey);
    SetString(kFullScreenSection, kFullScreenKey, fullScreen, &machineFile_);
    if (fullScreen != "TRUE") {
        window.SetFramed();
        // SetFramed changes the border and sizing frame, so the placement is given once more to
        // the framed window.
        window.SetPlacement(placement);
    } else {
        window.EnterFullScreen();
    }
}

void CConfig::SaveWindowPlacement(IPlacementWindow& window, std::string_view section)
{
    const bool main = window.GetRole() == WindowRole::Main;
    if (main) {
        const std::string fullScreen = machineFile_.GetValue(kFullScreenSection, kFullScreenKey);
        SetString(section, kFullScreenKey, fullScreen);
        // In full-screen mode the stored normal placement stays as it was.
        if (fullScreen == "TRUE" && !startupRect_.empty()) return;
    }
    const SWindowPlacement placement = window.GetPlacement();
    // Both keys go straight into the section, so the lock is held until the second is in.
    auto lock = WriteLock();
    IniSection& s = userFile_.GetSection(section);
    PutString(s, "WndRect", FormatWindowRect(placement.normal));
    // A minimised main window is stored as SW_RESTORE (9), so the next start does not open it
    // minimised. Other windows keep their show command as it is.
    PutInt(s, "WndShow", main && IsMinimized(placement.showCmd) ? SW_RESTORE : placement.showCmd);
}

void CConfig::SaveDialogWindow(IFrameWindow& frame, std::string_view section)
{
    SetString(section, "DiaWnd", FormatFrameLook(frame.GetFrameLook()));
    SaveWindowPlacement(frame, section);
}

void CConfig::RestoreDialogWindow(IFrameWindow& frame, std::string_view section, std::string_view fallback)
{
    const IniSection* own = userFile_.FindSection(section);
    // Tells which section the text came from, so that the notes name the right one.
    const bool ownText = own && own->values.contains("DiaWnd");
    const std::string text = ReadString(own, userFile_.FindSection(fallback), "DiaWnd");
    if (!text.empty()) {
        SFrameLook look = frame.GetFrameLook();
        const std::vector<std::string> notes = ApplyFrameLookText(text, look, ownText ? section : fallback);
        // The look goes in before the placement, and the caption is measured again because its
        // height may have changed.
        frame.SetFrameLook(look);
        frame.RecalcCaptionMetrics();
        NameUntakenValues(notes);
    }
    LoadWindowPlacement(frame, section, fallback);
}

void CConfig::SaveDocsLayout(bool closing, bool noSuffix)
{
    if (closing && !main_.saveOnClose) return;
    std::vector<std::string> items;
    // The documents come top first and each is put at the front, so C, B, A from the top down is
    // stored as A;B;C; with the bottom one first. Each also saves its own settings here, before
    // the profile check below can return.
    for (kestra::ILayoutDocument* doc : Shell().GetChildDocumentsTopFirst()) {
        doc->SaveWindowAndSettings();
        items.insert(items.begin(), doc->GetKind() + '\x01' + doc->GetName());
    }
    // The standard profile's own sections are never written.
    if (!noSuffix && profileId_ == "0") return;
    std::string text;
    for (const auto& item : items)
        text.append(item).push_back(';');
    SetString(AddProfileSuffix("MF", noSuffix), "Docs", text);
}

void CConfig::RestoreDocsLayout(bool noSuffix)
{
    std::string def;
    // Only profile "A" has a default set of tables, and STOPORDERS is among them only for a
    // "FUND+" account.
    if (profileId_ == "A") {
        const bool fund = accountType_ == "FUND+";
        for (const char* table : {"SHORDERS", "STOPORDERS", "DEALS_TIME", "MEMBERSPOSITIONS"}) {
            if (fund || std::string_view(table) != "STOPORDERS") def += std::string("TBL\x01") + table + ';';
        }
    }
    const std::string text = GetStringWithFallback(AddProfileSuffix("MF", noSuffix), "Docs", "MF", def);
    // The list is the stacking at the save, bottom-most first: opened in its
    // order, the windows are stacked so once all are open (each opens
    // behind the window the trader is in, as a window the program opens by
    // itself does), and the one on top at the save is the active window.
    std::vector<kestra::LayoutItem> opened;
    for (std::string item : Split(text, ';')) {
        if (item.empty()) continue;
        // The kind is cut off the front, which leaves the name alone in item.
        std::string kind = CutToken(item, '\x01');
        if (OpenLayoutDocument(kind, item)) opened.push_back({kind, item});
    }
    // Stacking waits until the loop is done and covers only the items that did open.
    if (!opened.empty()) Shell().StackLayoutWindows(opened);
}

// Returns false for a kind it does not know, so that RestoreDocsLayout leaves the item out of the
// stacking.
bool CConfig::OpenLayoutDocument(const std::string& kind, const std::string& name)
{
    if (kind == "TBL") {
        if (name == "!LOG!")
            Shell().OpenJournalWindow();
        else if (name.starts_with('~'))
            Shell().OpenComputedTableWindow(name);
        else
            Shell().OpenTableWindow(name);
        return true;
    }
    if (kind == "CH") {
        char source = 0;
        for (const char c : {'F', 'I', 'R'}) {
            if (name.size() >= 2 && name.ends_with(std::string{'^', c})) source = c;
        }
        Shell().OpenChartWindow(name, source);
        return true;
    }
    return false;
}
