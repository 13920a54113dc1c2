// Table, chart and news window settings: their text forms and the reading
// and writing of a window's own, plain and template sections.
#include "terminal/core/WindowSettings.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <numeric>

namespace {

// The next tab-separated field, or nullopt when the text has run out.
std::optional<std::string> NextField(std::string& rest, bool& ended)
{
    if (ended) return std::nullopt;
    const auto tab = rest.find('\t');
    std::string field = rest.substr(0, tab);
    if (tab == std::string::npos)
        ended = true;
    else
        rest.erase(0, tab + 1);
    return field;
}

}  // namespace

std::string FormatFontText(const SLogFont& font)
{
    return FormatStr("%s\t%d\t%d\t%d\t%d", font.face.c_str(), font.height, font.italic, font.charSet, font.weight);
}

SLogFont ParseFontText(std::string_view text, const SLogFont& base)
{
    SLogFont font = base;
    if (text.empty()) return font;
    std::string rest(text);
    bool ended = false;
    font.face = NextField(rest, ended).value_or(std::string());
    if (font.face.size() > kMaxFontFace) font.face.resize(kMaxFontFace);
    int* numbers[] = {&font.height, &font.italic, &font.charSet, &font.weight};
    for (int* number : numbers) {
        const auto field = NextField(rest, ended);
        if (!field) break;
        *number = kestra::AtoI(*field);
    }
    font.italic &= 0xFF;
    font.charSet &= 0xFF;
    return font;
}

std::string JoinIntList(const std::vector<int>& values)
{
    std::string text;
    for (const int v : values) {
        if (!text.empty()) text += ',';
        text += std::to_string(v);
    }
    return text;
}

std::vector<int> ParseIntList(std::string_view text)
{
    std::vector<int> values;
    std::string rest(text);
    while (!rest.empty()) {
        const std::string piece = kestra::Trim(CutToken(rest, ','));
        if (piece.empty()) break;
        values.push_back(kestra::AtoI(piece));
    }
    return values;
}

std::string FormatColumnEntry(const SColumnLayout& column)
{
    return FormatStr("%d\t%d\t%d", column.shown ? 1 : 0, column.width, column.position);
}

void ApplyColumnEntries(std::vector<SColumnLayout>& columns, const std::vector<const std::string*>& entries)
{
    const int count = static_cast<int>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SColumnLayout& c = columns[i];
        const std::string* entry = i < entries.size() ? entries[i] : nullptr;
        if (!entry) {
            c.shown = c.shownByDefault;
            c.width = c.shown ? 50 : -1;
            c.position = c.shown ? count + 1 : -1;
            continue;
        }
        std::string rest(*entry);
        c.shown = kestra::AtoI(CutToken(rest, '\t')) != 0;
        const int width = kestra::AtoI(CutToken(rest, '\t'));
        const int position = kestra::AtoI(CutToken(rest, '\t'));
        c.width = c.shown ? width : -1;
        c.position = c.shown ? position : -1;
    }
    // Shown columns in position order (one without a stored entry stands at
    // the column count plus one, so a stored position beyond that comes
    // after it), then numbered from 0 so gaps close up.
    std::vector<std::size_t> order(columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return columns[a].position < columns[b].position; });
    int next = 0;
    for (const std::size_t i : order) {
        if (columns[i].position >= 0) columns[i].position = next++;
    }
}

std::string FormatSortText(const SortColumns& sort)
{
    std::string text;
    for (const auto& [column, ascending] : sort)
        text += FormatStr("%d^%d\t", column, ascending ? 1 : 0);
    return text;
}

SortColumns ParseSortText(std::string_view text, int columnCount)
{
    SortColumns sort;
    std::string rest(text);
    while (!rest.empty()) {
        std::string entry = CutToken(rest, '\t');
        if (entry.empty()) continue;
        const int column = kestra::AtoI(CutToken(entry, '^'));
        const bool ascending = kestra::AtoI(entry) != 0;
        if (column >= 0 && column < columnCount) sort.emplace_back(column, ascending);
    }
    return sort;
}

bool IsBidTable(std::string_view tableName) { return tableName.size() > 3 && tableName.starts_with("BID"); }

TableColors DefaultTableColors(const SSystemLook& look)
{
    return {look.windowText,
            look.window,
            look.windowText,
            look.buttonFace,
            look.buttonFace,
            15658734,
            13107200,
            15592912,
            -1,
            255,
            255,
            65280};
}

// ---- the store's side

namespace {

bool IsHistoryTable(std::string_view name) { return name == "HISTORDERS" || name == "HISTDEALS"; }

bool AutoScrollByDefault(std::string_view name)
{
    if (name.size() <= 3) return false;
    return IsBidTable(name) || name == "!LOG!" || name.find("DEALS") != std::string_view::npos ||
           name.find("TRADES") != std::string_view::npos || name == "MESSAGES";
}

// A table row with the default the table gives it.
kestra::StoredSetting WithDefault(kestra::StoredSetting setting, double def)
{
    setting.def = def;
    return setting;
}

void PutWindowFlag(IniSection& section, std::string_view key, bool value)
{
    CConfig::PutInt(section, key, value ? 1 : 0);
}

}  // namespace

void CConfig::SetDefaultTableColors(TableColors& colors) const { colors = DefaultTableColors(look_); }

SWindowSections CConfig::SectionsFor(const IConfigDocument& doc, bool useTemplate) const
{
    SWindowSections s;
    s.tmpl = doc.GetTemplateSectionName();
    const std::string name = doc.GetSectionName();
    s.own = useTemplate ? s.tmpl : AddProfileSuffix(name, doc.HasNoProfileSuffix());
    s.plain = name.empty() ? s.own : name;
    return s;
}

STableWindowSettings CConfig::DefaultTableWindowSettings(std::string_view tableName,
                                                         std::vector<SColumnLayout> columns) const
{
    STableWindowSettings t;
    const bool bid = IsBidTable(tableName);
    const std::string name(tableName);
    t.autoScroll = AutoScrollByDefault(tableName);
    t.autoScrollType = bid ? 0 : 1;
    t.fixedRows = bid ? 2 : 1;
    t.resizeTable = bid;
    t.font = look_.guiFont;
    SetDefaultTableColors(t.colors);
    ApplyColumnEntries(columns, {});
    t.columns = std::move(columns);
    t.exports.excelBook = W("Данные VOVADE");
    t.exports.excelDir = GetTempFolderText();
    // No sheet: the table's export names it after the table's caption.
    t.exports.excelSheet.clear();
    t.exports.fileName = main_.saveFilePath + name + ".txt";
    t.exports.adoProc = kestra::TrimRight("procKestra_" + name);
    return t;
}

STableWindowSettings CConfig::ReadTableWindowSettings(const SWindowSections& sections, std::string_view tableName,
                                                      std::vector<SColumnLayout> columns,
                                                      std::string_view requestParameter,
                                                      std::vector<std::string>* notes) const
{
    STableWindowSettings t = DefaultTableWindowSettings(tableName, columns);
    const IniSection* own = userFile_.FindSection(sections.own);
    const IniSection* tmpl = userFile_.FindSection(sections.tmpl);
    const IniSection* plain = userFile_.FindSection(sections.plain);
    namespace st = kestra::stored;
    // Every stored number by the rule the page that edits it checks it with.
    kestra::StoredValueReader r(own, sections.own, tmpl, sections.tmpl);
    kestra::StoredValueReader plainReader(plain, sections.plain);

    t.showLC = plainReader.Flag("ShowLC", t.showLC);
    t.autoScroll = r.Flag("AutoScroll", t.autoScroll);
    t.defaultRef = ReadString(own, tmpl, "DefaultRef");
    if (IsHistoryTable(tableName)) {
        if (t.defaultRef.empty() || !requestParameter.empty()) {
            t.defaultRef = std::string(requestParameter);
            t.historyAction = HistoryRefAction::TakeTableParameter;
        } else {
            t.historyAction = HistoryRefAction::ReopenWithDefaultRef;
        }
    }
    t.autoScrollType = r.Int(WithDefault(st::kAutoScrollType, t.autoScrollType));
    t.fixedColumns = r.Int(st::kFixedColumns);
    t.fixedRows = r.Int(WithDefault(st::kFixedRows, t.fixedRows));
    t.autoSizeColumns = r.Int(st::kAutoSizeColumns);
    t.resizeTable = r.Flag("ResizeTable", t.resizeTable);
    t.font = ParseFontText(ReadString(own, tmpl, "Fnt"), t.font);
    t.recordsScope = r.Int(st::kRecordsScope);
    t.recordsScopeN = r.Int(st::kRecordsScopeN);
    for (std::size_t i = 0; i < kTableColorKeys.size(); ++i) {
        kestra::StoredSetting color = WithDefault(st::kTableColor, t.colors[i]);
        color.key = kTableColorKeys[i];
        t.colors[i] = r.Int(color);
    }

    std::vector<const std::string*> entries(columns.size(), nullptr);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string* found = nullptr;
        for (const IniSection* s : {own, tmpl}) {
            if (s && !found) {
                const auto it = s->values.find(columns[i].name);
                if (it != s->values.end()) found = &it->second;
            }
        }
        entries[i] = found;
    }
    ApplyColumnEntries(columns, entries);
    t.columns = std::move(columns);

    auto& e = t.exports;
    e.excelExport = r.Flag("Excel_Export", false);
    e.excelBook = ReadString(own, tmpl, "Excel_Book", e.excelBook);
    e.excelDir = ReadString(own, tmpl, "Excel_Dir", e.excelDir);
    e.excelSheet = ReadString(own, nullptr, "Excel_Sheet", e.excelSheet);
    e.excelX = r.Int(st::kExcelX);
    e.excelY = r.Int(st::kExcelY);
    e.fileExport = r.Flag("File_Export", false);
    e.fileTruncate = r.Flag("File_Truncate", true);
    e.fileName = ReadString(own, nullptr, "File_FileName", e.fileName);
    e.adoExport = r.Flag("ADO_Export", false);
    e.adoConnect = ReadString(own, tmpl, "ADO_Connect");
    e.adoUser = ReadString(own, tmpl, "ADO_User");
    e.adoPwd = ReadString(own, tmpl, "ADO_Pwd");
    e.adoProc = ReadString(own, tmpl, "ADO_Proc", e.adoProc);

    kestra::StoredValueReader ownReader(own, sections.own);
    t.useFilter = ownReader.Flag("UseFilter", false);
    t.filterExpr = ReadString(own, nullptr, "FilterExpr");
    t.filterExprScr = ReadString(own, nullptr, "FilterExprScr");
    t.filterQSec = ReadString(own, nullptr, "FilterQSec");
    t.filterGroupOrders = ReadString(own, nullptr, "FilterGroupOrders");
    t.orderGroup = ReadString(own, nullptr, "OrderGroup");
    e.adoExportFields = ParseIntList(ReadString(own, nullptr, "AdoExportFields"));
    t.sort = ParseSortText(ReadString(own, nullptr, "Sort"), static_cast<int>(t.columns.size()));
    if (notes) {
        for (auto* reader : {&plainReader, &r, &ownReader})
            for (std::string& note : reader->TakeNotes())
                notes->push_back(std::move(note));
    }
    return t;
}

void CConfig::WriteTableWindowSettings(const STableWindowSettings& t, const SWindowSections& sections, bool writePlain,
                                       bool writeOwn, bool asTemplate)
{
    auto lock = WriteLock();
    if (writePlain && !asTemplate) PutWindowFlag(userFile_.GetSection(sections.plain), "ShowLC", t.showLC);
    if (!writeOwn) return;
    IniSection& s = userFile_.GetSection(sections.own);
    PutString(s, "DefaultRef", t.defaultRef);
    PutWindowFlag(s, "AutoScroll", t.autoScroll);
    PutInt(s, "AutoScrollType", t.autoScrollType);
    PutInt(s, "FixedColumns", t.fixedColumns);
    PutInt(s, "FixedRows", t.fixedRows);
    PutString(s, "Fnt", FormatFontText(t.font));
    PutInt(s, "RecordsScope", t.recordsScope);
    PutInt(s, "RecordsScopeN", t.recordsScopeN);
    for (std::size_t i = 0; i < kTableColorKeys.size(); ++i)
        PutInt(s, kTableColorKeys[i], t.colors[i]);
    PutInt(s, "AutoSizeColumns", t.autoSizeColumns);
    PutWindowFlag(s, "ResizeTable", t.resizeTable);

    const auto& e = t.exports;
    PutWindowFlag(s, "Excel_Export", e.excelExport);
    PutString(s, "Excel_Book", e.excelBook);
    PutString(s, "Excel_Dir", e.excelDir);
    PutInt(s, "Excel_X", e.excelX);
    PutInt(s, "Excel_Y", e.excelY);
    PutWindowFlag(s, "File_Export", e.fileExport);
    PutWindowFlag(s, "File_Truncate", e.fileTruncate);
    PutWindowFlag(s, "ADO_Export", e.adoExport);
    PutString(s, "ADO_Connect", e.adoConnect);
    PutString(s, "ADO_User", e.adoUser);
    PutString(s, "ADO_Pwd", e.adoPwd);
    if (!asTemplate) {
        PutString(s, "Excel_Sheet", e.excelSheet);
        PutString(s, "File_FileName", e.fileName);
        PutString(s, "ADO_Proc", e.adoProc);
    }
    for (const auto& c : t.columns)
        PutString(s, c.name, FormatColumnEntry(c));
    if (asTemplate) return;
    PutWindowFlag(s, "UseFilter", t.useFilter);
    PutString(s, "FilterExpr", t.filterExpr);
    PutString(s, "FilterExprScr", t.filterExprScr);
    PutString(s, "AdoExportFields", JoinIntList(e.adoExportFields));
    PutString(s, "FilterQSec", t.filterQSec);
    PutString(s, "FilterGroupOrders", t.filterGroupOrders);
    PutString(s, "OrderGroup", t.orderGroup);
    PutString(s, "Sort", FormatSortText(t.sort));
}

void CConfig::LoadTableSettings(IConfigDocument& doc, bool fromTemplate)
{
    const SWindowSections sections = SectionsFor(doc, fromTemplate);
    const IniSection* own = userFile_.FindSection(sections.own);
    const IniSection* tmpl = userFile_.FindSection(sections.tmpl);
    kestra::StoredValueReader r(own, sections.own, tmpl, sections.tmpl);
    std::vector<std::string> notes;
    if (IChartSettingsDocument* chart = doc.AsChart()) {
        SChartWindowSettings c;
        if (!chart->IsMetaStockExporting()) {
            const IniSection* plain = userFile_.FindSection(sections.plain);
            const std::string name = chart->GetChartName();
            const std::string tail = name.size() > 12 ? name.substr(name.size() - 12) : name;
            c.metaStockRead = true;
            c.metaStockSymbol = ReadString(plain, nullptr, "MSSec", kestra::Trim(tail));
            kestra::StoredValueReader plainReader(plain, sections.plain, tmpl, sections.tmpl);
            c.metaStockExport = plainReader.Flag("MSDyn", false);
            notes = plainReader.TakeNotes();
        }
        const std::string font = ReadString(own, tmpl, "Fnt");
        if (!font.empty()) c.font = ParseFontText(font, look_.guiFont);
        for (std::string& note : chart->ApplyChartSettings(c, *this, sections.own, sections.tmpl))
            notes.push_back(std::move(note));
    } else if (INewsSettingsDocument* news = doc.AsNews()) {
        SLogFont courier = look_.guiFont;
        courier.face = "Courier";
        news->ApplyNewsSettings(ParseFontText(ReadString(own, tmpl, "Fnt"), courier), r.Flag("Wrap", true));
    } else if (ITableSettingsDocument* table = doc.AsTable()) {
        table->ApplyTableSettings(ReadTableWindowSettings(sections, table->GetTableName(), table->GetColumns(),
                                                          table->GetRequestParameter(), &notes));
    } else if (IPanesSettingsDocument* panes = doc.AsPanes()) {
        panes->ApplySplitterPos(ReadInt(own, tmpl, "SplitterPos", 0));
    }
    for (std::string& note : r.TakeNotes())
        notes.push_back(std::move(note));
    NameUntakenValues(notes);
}

void CConfig::SaveTableSettings(IConfigDocument& doc, bool closing, bool asTemplate)
{
    const SWindowSections sections = SectionsFor(doc, asTemplate);
    const bool writePlain = (!closing || main_.saveOnClose) && !asTemplate;
    const bool writeOwn = CanSaveProfile(doc.HasNoProfileSuffix(), closing) || asTemplate;
    if (IChartSettingsDocument* chart = doc.AsChart()) {
        if (writePlain) {
            SetString(sections.plain, "MSSec", chart->GetMetaStockSymbol());
            SetInt(sections.plain, "MSDyn", chart->GetMetaStockExport() ? 1 : 0);
        }
        if (writeOwn) {
            SetInt(sections.own, "Delta", chart->GetDelta());
            chart->SaveChartKeys(*this, sections.own);
            SetString(sections.own, "Fnt", FormatFontText(chart->GetFont()));
        }
    } else if (INewsSettingsDocument* news = doc.AsNews()) {
        if (writeOwn) {
            SetString(sections.own, "Fnt", FormatFontText(news->GetFont()));
            SetInt(sections.own, "Wrap", news->GetWrap() ? 1 : 0);
        }
    } else if (ITableSettingsDocument* table = doc.AsTable()) {
        if (writePlain || writeOwn)
            WriteTableWindowSettings(table->CollectTableSettings(), sections, writePlain, writeOwn, asTemplate);
    } else if (IPanesSettingsDocument* panes = doc.AsPanes()) {
        if (const int pos = panes->GetSplitterPos(); writeOwn && pos > 0) SetInt(sections.own, "SplitterPos", pos);
    }
}

void CConfig::SaveResizeTable(IConfigDocument& doc)
{
    if (ITableSettingsDocument* table = doc.AsTable())
        SetInt(SectionsFor(doc, false).own, "ResizeTable", table->CollectTableSettings().resizeTable ? 1 : 0);
}
