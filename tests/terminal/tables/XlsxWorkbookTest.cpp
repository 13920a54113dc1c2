// The workbook export into .xlsx files a trader keeps working in: what the
// terminal did not write (other sheets, formulas, styles, cells beside the
// table, the package's other parts) goes back into the file as it was, and
// a file that cannot be read back is left alone. Files are put together as
// a spreadsheet program saves them and read back with the unzip program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "ExportTestTable.h"
#include "XlsxTestFiles.h"
#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tables/TableExport.h"
#include "tests/common/TestSupport.h"

using namespace kestra::tables;
using namespace kestra::tables::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The parts of a workbook the terminal made and a spreadsheet program saved
// after the trader added a sheet of calculations and cells beside the table.
// "{p}" stands for the prefix of the spreadsheet elements, "{ns}" for the
// attribute that binds it.
const char kTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/><Override PartName="/docProps/custom.xml" ContentType="application/vnd.openxmlformats-officedocument.custom-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)";
const char kRootRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties" Target="docProps/custom.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char kCustom[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="KestraTableExport"><vt:lpwstr>1</vt:lpwstr></property></Properties>)";
const char kApp[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Spreadsheet</Application></Properties>)";
const char kWorkbook[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}workbook {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><{p}bookViews><{p}workbookView activeTab="1"/></{p}bookViews><{p}sheets><{p}sheet name="Котировки" sheetId="1" r:id="rId1"/><{p}sheet name="Мои расчёты" sheetId="2" r:id="rId2"/></{p}sheets><{p}definedNames><{p}definedName name="Итог">'Мои расчёты'!$B$1</{p}definedName></{p}definedNames><{p}calcPr calcId="191029"/></{p}workbook>)";
const char kWorkbookRelations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
const char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}styleSheet {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><{p}fonts count="2"><{p}font><{p}sz val="11"/></{p}font><{p}font><{p}b/><{p}sz val="11"/></{p}font></{p}fonts><{p}fills count="1"><{p}fill><{p}patternFill patternType="none"/></{p}fill></{p}fills><{p}borders count="1"><{p}border/></{p}borders><{p}cellXfs count="2"><{p}xf fontId="0"/><{p}xf fontId="1" applyFont="1"/></{p}cellXfs></{p}styleSheet>)";
const char kStrings[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}sst {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><{p}si><{p}t>Заметка</{p}t></{p}si></{p}sst>)";
const char kCalcChain[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}calcChain {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><{p}c r="H4" i="1"/><{p}c r="B1" i="2"/></{p}calcChain>)";
const char kCalculations[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}worksheet {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><{p}dimension ref="A1:B1"/><{p}sheetData><{p}row r="1"><{p}c r="A1" t="inlineStr"><{p}is><{p}t>Сумма</{p}t></{p}is></{p}c><{p}c r="B1"><{p}f>SUM(1,2)</{p}f><{p}v>3</{p}v></{p}c></{p}row></{p}sheetData></{p}worksheet>)";

// The table's sheet: around its rows, and the rows.
const char kTableHead[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}worksheet {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><{p}dimension ref="A2:H10"/><{p}sheetViews><{p}sheetView workbookViewId="0"/></{p}sheetViews><{p}cols><{p}col min="8" max="8" width="20" customWidth="1"/></{p}cols><{p}sheetData>)";
const char kTableRows[] =
    R"(<{p}row r="2" spans="2:8"><{p}c r="B2" t="inlineStr"><{p}is><{p}t>Код</{p}t></{p}is></{p}c><{p}c r="C2" t="inlineStr"><{p}is><{p}t>Старое</{p}t></{p}is></{p}c></{p}row>)"
    R"(<{p}row r="3" spans="2:8"><{p}c r="B3" t="inlineStr"><{p}is><{p}t>A</{p}t></{p}is></{p}c><{p}c r="H3" s="1" t="s"><{p}v>0</{p}v></{p}c></{p}row>)"
    R"(<{p}row r="4" spans="2:8"><{p}c r="B4" t="inlineStr"><{p}is><{p}t>C</{p}t></{p}is></{p}c><{p}c r="H4"><{p}f>SUM(Лист!B1,2)</{p}f><{p}v>3</{p}v></{p}c></{p}row>)"
    R"(<{p}row r="5" spans="2:8"><{p}c r="G5" t="inlineStr"><{p}is><{p}t>в области таблицы</{p}t></{p}is></{p}c></{p}row>)"
    R"(<{p}row r="10" ht="30" customHeight="1"><{p}c r="A10" s="1"><{p}v>42</{p}v></{p}c></{p}row>)";
const char kTableTail[] =
    R"(</{p}sheetData><{p}mergeCells count="1"><{p}mergeCell ref="H6:I7"/></{p}mergeCells><{p}pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></{p}worksheet>)";

std::string Prefixed(std::string text, const std::string& prefix)
{
    const auto replace = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace("{p}", prefix);
    replace("{ns}", prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1));
    return text;
}

// The trader's workbook, with its elements under the prefix.
ZipMembers TradersBook(const std::string& p)
{
    return {{"[Content_Types].xml", kTypes},
            {"_rels/.rels", kRootRelations},
            {"docProps/app.xml", kApp},
            {"docProps/custom.xml", kCustom},
            {"xl/workbook.xml", Prefixed(kWorkbook, p)},
            {"xl/_rels/workbook.xml.rels", kWorkbookRelations},
            {"xl/styles.xml", Prefixed(kStyles, p)},
            {"xl/sharedStrings.xml", Prefixed(kStrings, p)},
            {"xl/calcChain.xml", Prefixed(kCalcChain, p)},
            {"xl/worksheets/sheet1.xml", Prefixed(std::string(kTableHead) + kTableRows + kTableTail, p)},
            {"xl/worksheets/sheet2.xml", Prefixed(kCalculations, p)}};
}

std::string MemberOf(const ZipMembers& members, const std::string& name)
{
    for (const auto& [n, text] : members)
        if (n == name) return text;
    return {};
}

class Host final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string& text) override
    {
        std::lock_guard l(lock);
        stopped.push_back(text);
    }
    void ShowFileError(const std::string&) override {}
    std::vector<std::string> Stopped()
    {
        std::lock_guard l(lock);
        return stopped;
    }
    std::mutex lock;
    std::vector<std::string> stopped;
};

// A table of four columns and two rows exported to the sheet "Котировки"
// at X = 1, Y = 1: captions in B2:E2, rows in B3:E4; a full export clears
// A1:G5 first.
struct ExportedTable {
    kestra::test::TempDir dir;
    std::filesystem::path file = dir / "book.xlsx";
    ExcelExportQueue queue;
    Host host;
    CTRowSet set;
    std::mutex exportLock;
    std::unique_ptr<CTableExport> exporter;

    ExportedTable()
    {
        AddExportColumns(set);
        AddExportRow(set, "A", "a", "1", "10");
        AddExportRow(set, "C", "c", "3", "12.50");
        exporter = std::make_unique<CTableExport>(set, CTableExport::Services{&host, &queue, &exportLock, {}});
        STableExportSettings s;
        s.excelExport = true;
        s.excelDir = dir.path().string() + "/";
        s.excelBook = "book";
        s.excelSheet = W("Котировки");
        s.excelX = 1;
        s.excelY = 1;
        exporter->ApplySettings(s);
    }
    void Export()
    {
        exporter->RunExport();
        queue.WaitIdle();
    }
    void Change(const std::string& code, const std::string& name)
    {
        CTRow* row = set.GetRow(set.FindRowIndex(code));
        row->SetText(1, name);
        row->SetChanged(true);
    }
};

// What the export writes into the rows of the table's sheet, under the prefix.
std::string TableRowsWritten(const std::string& p)
{
    return Prefixed(
        R"(<{p}row r="2"><{p}c r="B2" t="inlineStr"><{p}is><{p}t>Код</{p}t></{p}is></{p}c><{p}c r="C2" t="inlineStr"><{p}is><{p}t>Название</{p}t></{p}is></{p}c><{p}c r="D2" t="inlineStr"><{p}is><{p}t>Количество</{p}t></{p}is></{p}c><{p}c r="E2" t="inlineStr"><{p}is><{p}t>Сумма</{p}t></{p}is></{p}c></{p}row>)"
        R"(<{p}row r="3"><{p}c r="B3" t="inlineStr"><{p}is><{p}t>A</{p}t></{p}is></{p}c><{p}c r="C3" t="inlineStr"><{p}is><{p}t>a</{p}t></{p}is></{p}c><{p}c r="D3" t="inlineStr"><{p}is><{p}t>1</{p}t></{p}is></{p}c><{p}c r="E3" t="inlineStr"><{p}is><{p}t>10</{p}t></{p}is></{p}c><{p}c r="H3" s="1" t="s"><{p}v>0</{p}v></{p}c></{p}row>)"
        R"(<{p}row r="4"><{p}c r="B4" t="inlineStr"><{p}is><{p}t>C</{p}t></{p}is></{p}c><{p}c r="C4" t="inlineStr"><{p}is><{p}t>c</{p}t></{p}is></{p}c><{p}c r="D4" t="inlineStr"><{p}is><{p}t>3</{p}t></{p}is></{p}c><{p}c r="E4"><{p}v>12.5</{p}v></{p}c><{p}c r="H4"><{p}f>SUM(Лист!B1,2)</{p}f><{p}v>3</{p}v></{p}c></{p}row>)"
        R"(<{p}row r="10" ht="30" customHeight="1"><{p}c r="A10" s="1"><{p}v>42</{p}v></{p}c></{p}row>)",
        p);
}

TEST(XlsxWorkbookTest, EverythingTheExportDidNotWriteStaysAsItWas)
{
    for (const std::string prefix : {"", "x:"}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        ExportedTable table;
        const ZipMembers book = TradersBook(prefix);
        ASSERT_TRUE(WriteZip(table.file, book));
        table.Export();
        ASSERT_TRUE(UnzipTestsWhole(table.file));
        EXPECT_EQ(table.host.Stopped(), std::vector<std::string>{});
        // The table's rectangle cleared and written; the trader's cells beside
        // it, the rows below and the sheet around its rows as they were.
        EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet1.xml"),
                  Prefixed(kTableHead, prefix) + TableRowsWritten(prefix) + Prefixed(kTableTail, prefix));
        // No cell the export wrote over held a formula: the calculation
        // order stays. The book asks to be calculated when it is opened, the
        // trader's calculation settings kept; every other part is byte for
        // byte what it was.
        for (const auto& [name, text] : book) {
            if (name == "xl/workbook.xml") {
                EXPECT_EQ(Unzipped(table.file, name),
                          Prefixed(std::string(kWorkbook).replace(std::string(kWorkbook).find(R"(calcId="191029")"),
                                                                  std::strlen(R"(calcId="191029")"),
                                                                  R"(calcId="191029" fullCalcOnLoad="1")"),
                                   prefix));
            } else if (name != "xl/worksheets/sheet1.xml") {
                EXPECT_EQ(Unzipped(table.file, name), text) << name;
            }
        }
        EXPECT_EQ(UnzippedNames(table.file),
                  "[Content_Types].xml\n_rels/.rels\ndocProps/app.xml\ndocProps/custom.xml\nxl/workbook.xml\n"
                  "xl/_rels/workbook.xml.rels\nxl/styles.xml\nxl/sharedStrings.xml\nxl/calcChain.xml\n"
                  "xl/worksheets/sheet1.xml\nxl/worksheets/sheet2.xml\n");

        // A later change writes its row; the rest stays.
        table.Change("C", "cc");
        table.Export();
        EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"),
                    HasSubstr(Prefixed(R"(<{p}c r="C4" t="inlineStr"><{p}is><{p}t>cc</{p}t></{p}is></{p}c>)", prefix)));
        EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"),
                    HasSubstr(Prefixed(R"(<{p}c r="H4"><{p}f>SUM(Лист!B1,2)</{p}f><{p}v>3</{p}v></{p}c>)", prefix)));
        EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, prefix));
    }
}

TEST(XlsxWorkbookTest, TheTablesSheetIsAddedAfterTheSheetsThere)
{
    for (const std::string prefix : {"", "x:"}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        ExportedTable table;
        // The trader's book without the table's sheet.
        ZipMembers book = TradersBook(prefix);
        std::erase_if(book, [](const auto& m) { return m.first == "xl/worksheets/sheet1.xml"; });
        for (auto& [name, text] : book) {
            if (name == "xl/workbook.xml")
                text = Prefixed(
                    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}workbook {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><{p}sheets><{p}sheet name="Мои расчёты" sheetId="2" r:id="rId2"/></{p}sheets></{p}workbook>)",
                    prefix);
            if (name == "xl/_rels/workbook.xml.rels")
                text = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
        }
        ASSERT_TRUE(WriteZip(table.file, book));
        table.Export();
        ASSERT_TRUE(UnzipTestsWhole(table.file));
        // The new sheet goes last in the list, under the first free part name,
        // with a new relationship and its content type; the book asks to be
        // calculated when it is opened.
        EXPECT_EQ(Unzipped(table.file, "xl/workbook.xml"),
                  Prefixed(
                      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}workbook {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><{p}sheets><{p}sheet name="Мои расчёты" sheetId="2" r:id="rId2"/><{p}sheet name="Котировки" sheetId="3" r:id="rId3"/></{p}sheets><{p}calcPr fullCalcOnLoad="1"/></{p}workbook>)",
                      prefix));
        EXPECT_EQ(Unzipped(table.file, "xl/_rels/workbook.xml.rels"),
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)");
        std::string types = kTypes;
        types.insert(
            types.find("</Types>"),
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)");
        EXPECT_EQ(Unzipped(table.file, "[Content_Types].xml"), types);
        // A part of its own: written as the terminal writes a new sheet.
        EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"), HasSubstr(R"(<c r="E4"><v>12.5</v></c>)"));
        for (const char* kept : {"xl/worksheets/sheet2.xml", "xl/styles.xml", "xl/sharedStrings.xml",
                                 "docProps/app.xml", "docProps/custom.xml", "_rels/.rels"})
            EXPECT_EQ(Unzipped(table.file, kept), MemberOf(book, kept)) << kept;
    }
}

TEST(XlsxWorkbookTest, AFormulaWrittenOverTakesTheCalculationOrderWithIt)
{
    ExportedTable table;
    ZipMembers book = TradersBook("");
    for (auto& [name, text] : book)
        if (name == "xl/worksheets/sheet1.xml")
            text = std::string(Prefixed(kTableHead, "")) + R"(<row r="3"><c r="C3"><f>1+1</f><v>2</v></c></row>)" +
                   Prefixed(kTableTail, "");
    ASSERT_TRUE(WriteZip(table.file, book));
    table.Export();
    // The workbook program builds the order anew; nothing names the part.
    EXPECT_THAT(UnzippedNames(table.file), Not(HasSubstr("calcChain")));
    EXPECT_THAT(Unzipped(table.file, "[Content_Types].xml"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(Unzipped(table.file, "xl/_rels/workbook.xml.rels"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(Unzipped(table.file, "xl/_rels/workbook.xml.rels"), HasSubstr("sharedStrings.xml"));
    EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, ""));
}

// A workbook of the terminal's that cannot be read back is left byte for byte
// as it is, however often the table exports; the journal says so once.
TEST(XlsxWorkbookTest, AWorkbookThatCannotBeReadBackIsLeftAsItIs)
{
    const std::string table = Prefixed(std::string(kTableHead) + kTableRows + kTableTail, "");
    const struct {
        const char* what;
        const char* member;
        std::string text;  // "": the member is left out
    } cases[] = {
        {"a sheet cut short", "xl/worksheets/sheet1.xml", table.substr(0, table.size() / 2)},
        {"rows out of order", "xl/worksheets/sheet1.xml",
         Prefixed(std::string(kTableHead) + R"(<row r="4"/><row r="3"/>)" + kTableTail, "")},
        {"a cell outside its row", "xl/worksheets/sheet1.xml",
         Prefixed(std::string(kTableHead) + R"(<row r="4"><c r="B5"><v>1</v></c></row>)" + kTableTail, "")},
        {"an entity declared", "xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaa">]><worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>)"},
        {"no sheet data", "xl/worksheets/sheet1.xml", R"(<worksheet><cols/></worksheet>)"},
        {"the sheet's part missing", "xl/worksheets/sheet1.xml", ""},
        {"the sheet list broken", "xl/workbook.xml", R"(<workbook><sheets><sheet name="Котировки")"},
        {"a sheet without its relationship", "xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)"},
        {"no content types", "[Content_Types].xml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportedTable exported;
        ZipMembers book = TradersBook("");
        std::erase_if(book, [&](const auto& m) { return m.first == c.member; });
        if (!c.text.empty()) book.emplace_back(c.member, c.text);
        ASSERT_TRUE(WriteZip(exported.file, book));
        const std::string before = kestra::test::ReadFile(exported.file);
        for (int pass = 0; pass < 3; ++pass) {
            exported.Change("A", "a" + std::to_string(pass));
            exported.Export();
        }
        EXPECT_EQ(kestra::test::ReadFile(exported.file), before);
        EXPECT_THAT(exported.host.Stopped(), ElementsAre(W("Экспорт в Excel: файл '") + exported.file.string() +
                                                         W("' не удалось прочитать, он оставлен без изменений")));
        EXPECT_EQ(exported.exporter->GetExcelTarget().fullRewrite, 1);
    }
}

// The trader's program saves the book while the terminal runs: the next
// export reads it anew, keeps what the trader added, and asks for every
// row, as the rows written before may be gone.
TEST(XlsxWorkbookTest, AWorkbookSavedByAnotherProgramMeanwhileIsReadAnew)
{
    ExportedTable table;
    table.Export();  // the terminal makes the book
    ASSERT_TRUE(std::filesystem::exists(table.file));
    const std::string made = Unzipped(table.file, "xl/worksheets/sheet1.xml");
    ASSERT_THAT(made, HasSubstr("<t>Название</t>"));

    ZipMembers book = TradersBook("");
    book.erase(
        std::remove_if(book.begin(), book.end(), [](const auto& m) { return m.first == "xl/worksheets/sheet1.xml"; }),
        book.end());
    // The table's sheet as the terminal wrote it, with a note of the trader's beside it.
    std::string sheet = made;
    sheet.insert(sheet.find("</sheetData>"), R"(<row r="20"><c r="J20" t="inlineStr"><is><t>моё</t></is></c></row>)");
    book.emplace_back("xl/worksheets/sheet1.xml", sheet);
    ASSERT_TRUE(WriteZip(table.file, book));

    table.Change("A", "changed");
    table.Export();
    ASSERT_TRUE(UnzipTestsWhole(table.file));
    const std::string now = Unzipped(table.file, "xl/worksheets/sheet1.xml");
    EXPECT_THAT(now, HasSubstr("<t>changed</t>"));
    EXPECT_THAT(now, HasSubstr(R"(<row r="20"><c r="J20" t="inlineStr"><is><t>моё</t></is></c></row>)"));
    EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, ""));
    EXPECT_EQ(table.exporter->GetExcelTarget().fullRewrite, 1);
    table.Export();  // every row again; the trader's parts stay
    EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, ""));
    EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"), HasSubstr("<t>моё</t>"));
    EXPECT_EQ(table.host.Stopped(), std::vector<std::string>{});
}

// The session itself, job by job as the queue runs it.
struct Session {
    kestra::test::TempDir dir;
    std::filesystem::path file = dir / "book.xlsx";
    std::unique_ptr<ExcelWorkbook> book = MakeXlsxWorkbook();
    std::string Sheet() { return Unzipped(file, "xl/worksheets/sheet1.xml"); }
};

std::string SheetWithRows(const std::string& rows, const std::string& head = R"(<dimension ref="A1"/>)")
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") +
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + head + "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

ZipMembers BookWithTableSheet(const std::string& sheet)
{
    ZipMembers book = TradersBook("");
    for (auto& [name, text] : book)
        if (name == "xl/worksheets/sheet1.xml") text = sheet;
    return book;
}

TEST(XlsxSessionTest, AValueWrittenOverACellKeepsItsStyle)
{
    Session s;
    ASSERT_TRUE(WriteZip(
        s.file, BookWithTableSheet(SheetWithRows(R"(<row r="3"><c r="B3" s="1" t="inlineStr"><is><t>old</t></is></c>)"
                                                 R"(<c r="C3" s="1"><v>5</v></c><c r="D3"><v>6</v></c></row>)"))));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 4, {{2, {"new", "", ""}}}), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    // An emptied cell keeps its style and loses its value; one without a style goes.
    EXPECT_EQ(
        s.Sheet(),
        SheetWithRows(R"(<row r="3"><c r="B3" s="1" t="inlineStr"><is><t>new</t></is></c><c r="C3" s="1"/></row>)",
                      R"(<dimension ref="B3:C3"/>)"));
}

TEST(XlsxSessionTest, RowsAndCellsWithoutTheirReferencesTakeThemBeforeAnythingIsPutBetween)
{
    Session s;
    // The second row follows the first and its cells follow each other.
    ASSERT_TRUE(WriteZip(s.file, BookWithTableSheet(SheetWithRows(
                                     R"(<row r="2"><c r="A2"><v>1</v></c></row>)"
                                     R"(<row><c><v>2</v></c><c s="1"><v>3</v></c><c r="E3"><v>4</v></c></row>)"))));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{2, {"x"}}}), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    EXPECT_EQ(s.Sheet(),
              SheetWithRows(R"(<row r="2"><c r="A2"><v>1</v></c></row>)"
                            R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3" s="1" t="inlineStr"><is><t>x</t></is></c>)"
                            R"(<c r="E3"><v>4</v></c></row>)",
                            R"(<dimension ref="A2:E3"/>)"));
}

TEST(XlsxSessionTest, AFileWrittenByAnotherProgramDuringAPassIsNotWrittenOver)
{
    Session s;
    ASSERT_TRUE(WriteZip(s.file, TradersBook("")));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{2, {"x"}}}), ExcelResult::Ok);
    ZipMembers saved = TradersBook("");
    saved.emplace_back("xl/worksheets/sheet3.xml", SheetWithRows(""));
    ASSERT_TRUE(WriteZip(s.file, saved));
    const std::string before = kestra::test::ReadFile(s.file);
    // The session is dropped; the next one reads the file as it is now.
    EXPECT_EQ(s.book->Flush(), ExcelResult::SessionLost);
    EXPECT_EQ(kestra::test::ReadFile(s.file), before);
    EXPECT_EQ(s.book->Refresh(), ExcelResult::Reopened);
}

// Found by fuzzing: a sheet list whose entry names the calculation order's
// relationship, or a sheet whose part is the order's. A formula cleared drops
// the order, but never a part a sheet of the list names: what the session
// wrote reads back.
TEST(XlsxSessionTest, TheCalculationOrderGoesOnlyWhenNoSheetOfTheListNamesIt)
{
    const struct {
        const char* what;
        const char* member;
        std::string from, to;
    } cases[] = {
        {"the relationship", "xl/workbook.xml", "r:id=\"rId2\"", "r:id=\"rId5\""},
        {"the part", "xl/_rels/workbook.xml.rels", "worksheets/sheet2.xml", "calcChain.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ZipMembers book = TradersBook("");
        for (auto& [name, text] : book)
            if (name == c.member) text.replace(text.find(c.from), c.from.size(), c.to);
        ASSERT_TRUE(WriteZip(s.file, book));
        ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
        ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
        ASSERT_EQ(s.book->ClearRange(W("Котировки"), 1, 1, 10, 10), ExcelResult::Ok);  // H4's formula goes
        ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
        auto again = MakeXlsxWorkbook();
        EXPECT_EQ(again->Open(s.file.string()), ExcelResult::Ok);
        EXPECT_EQ(again->ClearRange(W("Котировки"), 1, 1, 1, 1), ExcelResult::Ok);
        EXPECT_EQ(Unzipped(s.file, "xl/calcChain.xml"), Prefixed(kCalcChain, ""));
    }
}

// What tells one state of a file from another: a write in place or a file
// put in its place.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    std::string bytes;
    friend bool operator==(const FileState&, const FileState&) = default;
};
FileState StateOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, kestra::test::ReadFile(file)};
}

// The names in a folder, one a line, in order.
std::string FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += name + "\n";
    return out;
}

// The trader made his book read-only: it is never written, however often the
// table exports, and the journal says so once. Made writable again, it gets
// the table.
TEST(XlsxWorkbookTest, AReadOnlyWorkbookIsLeftByteForByteWithOneJournalLine)
{
    for (const std::filesystem::perms mode :
         {std::filesystem::perms(0444), std::filesystem::perms(0400), std::filesystem::perms(0555)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ExportedTable table;
        ASSERT_TRUE(WriteZip(table.file, TradersBook("")));
        std::filesystem::permissions(table.file, mode);
        const FileState before = StateOf(table.file);
        for (int pass = 0; pass < 3; ++pass) {
            table.Change("A", "a" + std::to_string(pass));
            table.Export();
        }
        EXPECT_TRUE(StateOf(table.file) == before);
        EXPECT_THAT(table.host.Stopped(), ElementsAre(W("Экспорт в Excel: файл '") + table.file.string() +
                                                      W("' доступен только для чтения, он оставлен без изменений")));
        EXPECT_EQ(table.exporter->GetExcelTarget().fullRewrite, 1);
        EXPECT_EQ(FolderNames(table.dir.path()), "book.xlsx\n");

        std::filesystem::permissions(table.file, std::filesystem::perms(0644));
        table.Export();
        EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"), HasSubstr("<t>a2</t>"));
        EXPECT_EQ(table.host.Stopped().size(), 1u);
    }
}

// The export writes a new book beside the old one and puts it in its place.
// A book whose owner (another user) the new file cannot be given, and a book
// in a folder where the trader may make no file, are never written however
// often the table exports; the journal says once why. The trader is the
// user "nobody" when the tests run as root.
TEST(XlsxWorkbookTest, ABookTheExportCannotPutInItsPlaceIsLeftSayingWhy)
{
    const bool root = ::geteuid() == 0;
    const uid_t trader = root ? 65534 : ::geteuid();
    const struct {
        const char* what;
        bool otherOwner;    // the book is another user's, writable by all
        bool folderClosed;  // the trader may not make files in the folder
        const char* told;
    } cases[] = {
        {"another user's book", true, false,
         "' принадлежит другому пользователю или группе, их нельзя сохранить при записи, он оставлен без изменений"},
        {"a folder closed to the trader", false, true, "' не записан: в его папке нельзя создавать файлы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !root) {
            std::printf("another user's book needs the tests to run as root: not tried\n");
            continue;
        }
        ExportedTable table;
        ASSERT_TRUE(WriteZip(table.file, TradersBook("")));
        const std::filesystem::path folder = table.dir.path();
        ASSERT_EQ(::chmod(folder.c_str(), c.folderClosed ? 0555 : 0755), 0);
        if (root) {
            ASSERT_EQ(::chown(folder.c_str(), c.folderClosed ? 0 : trader, 0), 0);
            ASSERT_EQ(::chown(table.file.c_str(), c.otherOwner ? 4321 : trader, c.otherOwner ? 4322 : 0), 0);
        }
        ASSERT_EQ(::chmod(table.file.c_str(), c.otherOwner ? 0666 : 0644), 0);
        const FileState before = StateOf(table.file);
        for (int pass = 0; pass < 3; ++pass) {
            table.Change("A", "a" + std::to_string(pass));
            // Written as the trader.
            ASSERT_EQ(root ? ::seteuid(trader) : 0, 0);
            table.Export();
            ASSERT_EQ(root ? ::seteuid(0) : 0, 0);
        }
        ::chmod(folder.c_str(), 0755);
        EXPECT_TRUE(StateOf(table.file) == before);
        EXPECT_THAT(table.host.Stopped(), ElementsAre(W("Экспорт в Excel: файл '") + table.file.string() + W(c.told)));
        EXPECT_EQ(FolderNames(folder), "book.xlsx\n");
    }
}

// A book that has a second name (a hard link): the export puts a new file
// in the book's place, and the other name keeps the old file. The journal
// names the book once.
TEST(XlsxWorkbookTest, ABookWithASecondNameIsWrittenAndTheJournalSaysTheOtherNameKeepsTheOldFile)
{
    ExportedTable table;
    ASSERT_TRUE(WriteZip(table.file, TradersBook("")));
    const std::filesystem::path copy = table.dir / kestra::platform::FilePath(W("копия.xlsx"));
    std::filesystem::create_hard_link(table.file, copy);
    const std::string old = kestra::test::ReadFile(table.file);
    for (int pass = 0; pass < 3; ++pass) {
        table.Change("A", "a" + std::to_string(pass));
        table.Export();
    }
    EXPECT_THAT(Unzipped(table.file, "xl/worksheets/sheet1.xml"), HasSubstr("<t>a2</t>"));
    EXPECT_EQ(kestra::test::ReadFile(copy), old);
    EXPECT_THAT(table.host.Stopped(),
                ElementsAre(W("Экспорт в Excel: у файла '") + table.file.string() +
                            W("' есть другие имена (жёсткие ссылки), под ними остаётся прежнее содержимое")));
}

// A book reached through symbolic links is written where they lead; the
// links stay as the trader made them, and the book keeps its mode and owner.
// Nothing is left beside it.
TEST(XlsxWorkbookTest, AWorkbookIsWrittenWhereItsLinksLeadWithItsModeAndOwner)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link -> what it names, from the book's path on
        const char* target;                                      // where the book lies
    } cases[] = {
        {"the book itself", {}, "book.xlsx"},
        {"a link beside it", {{"book.xlsx", "облако/Книга.xlsx"}}, "облако/Книга.xlsx"},
        {"a link by its full path", {{"book.xlsx", "{dir}/облако/Книга.xlsx"}}, "облако/Книга.xlsx"},
        {"a link to a link",
         {{"book.xlsx", "ссылка.xlsx"}, {"ссылка.xlsx", "облако/../облако/Книга.xlsx"}},
         "облако/Книга.xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportedTable table;
        const std::filesystem::path target = table.dir / c.target;
        std::filesystem::create_directories(target.parent_path());
        ASSERT_TRUE(WriteZip(target, TradersBook("")));
        std::vector<std::pair<std::filesystem::path, std::string>> made;
        for (const auto& [link, to] : c.links) {
            std::string named = to;
            if (named.starts_with("{dir}")) named.replace(0, 5, table.dir.path().string());
            std::filesystem::create_symlink(named, table.dir / link);
            made.emplace_back(table.dir / link, named);
        }
        ::chmod(target.c_str(), 0640);
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        table.Export();
        EXPECT_EQ(table.host.Stopped(), std::vector<std::string>{});
        for (const auto& [link, named] : made) {
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), named) << link;
        }
        EXPECT_TRUE(UnzipTestsWhole(target));
        EXPECT_THAT(Unzipped(target, "xl/worksheets/sheet1.xml"), HasSubstr("<t>Название</t>"));
        EXPECT_EQ(Unzipped(target, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, ""));
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the old one's place whole
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        std::string names = FolderNames(table.dir.path());
        if (target.parent_path() != table.dir.path()) names += FolderNames(target.parent_path());
        std::string expected;
        for (const auto& [link, named] : c.links)
            expected += link + "\n";
        expected += target.filename().string() + "\n";
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < expected.size();) {
            const std::size_t end = expected.find('\n', at);
            lines.push_back(expected.substr(at, end - at));
            at = end + 1;
        }
        for (const std::string& line : lines)
            EXPECT_THAT(names, HasSubstr(line + "\n"));
        EXPECT_THAT(names, Not(HasSubstr(".tmp")));
    }
}

// A copy of the terminal's own book cut short has no zip directory, as a
// file that is no zip at all has none: it is named as a book that cannot be
// read, the other as one the terminal did not make. Both stay as they are.
TEST(XlsxWorkbookTest, ADamagedCopyOfTheTerminalsBookIsToldFromAFileThatIsNoBook)
{
    const struct {
        const char* what;
        bool zip;
        const char* told;
    } cases[] = {
        {"the terminal's book cut short", true, "' не удалось прочитать, он оставлен без изменений"},
        {"a text", false, "' создан не терминалом и не будет перезаписан"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportedTable table;
        if (c.zip) {
            ASSERT_TRUE(WriteZip(table.file, TradersBook("")));
            const std::string whole = kestra::test::ReadFile(table.file);
            kestra::test::WriteFile(table.file, whole.substr(0, whole.size() / 2));
        } else {
            kestra::test::WriteFile(table.file, "the trader's notes\n");
        }
        const std::string before = kestra::test::ReadFile(table.file);
        for (int pass = 0; pass < 3; ++pass) {
            table.Change("A", "a" + std::to_string(pass));
            table.Export();
        }
        EXPECT_EQ(kestra::test::ReadFile(table.file), before);
        EXPECT_THAT(table.host.Stopped(), ElementsAre(W("Экспорт в Excel: файл '") + table.file.string() + W(c.told)));
    }
}

// The book asks a reader to compute its formulas when it opens it, so that
// the trader's formulas over the cells written show their results and not
// those of his last save; his calculation settings stay.
TEST(XlsxWorkbookTest, TheBookAsksToBeCalculatedWhenItIsOpened)
{
    const char* head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<{p}workbook {ns}="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><{p}sheets><{p}sheet name="Котировки" sheetId="1" r:id="rId1"/><{p}sheet name="Мои расчёты" sheetId="2" r:id="rId2"/></{p}sheets>)";
    const struct {
        const char* what;
        const char* prefix;
        const char* settings;  // after the sheet list, as the trader's book has it
        const char* written;   // as the export leaves it
    } cases[] = {
        {"a calculation setting", "", R"(<{p}calcPr calcId="191029"/>)",
         R"(<{p}calcPr calcId="191029" fullCalcOnLoad="1"/>)"},
        {"calculation on load turned off", "x:", R"(<{p}calcPr calcId="191029" fullCalcOnLoad="0" iterate="1" />)",
         R"(<{p}calcPr calcId="191029" iterate="1" fullCalcOnLoad="1" />)"},
        {"none, other elements after its place", "",
         R"(<{p}definedNames><{p}definedName name="Итог">'Мои расчёты'!$B$1</{p}definedName></{p}definedNames><{p}fileRecoveryPr repairLoad="1"/><{p}extLst/>)",
         R"(<{p}definedNames><{p}definedName name="Итог">'Мои расчёты'!$B$1</{p}definedName></{p}definedNames><{p}calcPr fullCalcOnLoad="1"/><{p}fileRecoveryPr repairLoad="1"/><{p}extLst/>)"},
        {"none at all", "x:", "", R"(<{p}calcPr fullCalcOnLoad="1"/>)"},
        {"asked already", "", R"(<{p}calcPr fullCalcOnLoad="1" calcId="191029"/>)",
         R"(<{p}calcPr fullCalcOnLoad="1" calcId="191029"/>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportedTable table;
        ZipMembers book = TradersBook(c.prefix);
        for (auto& [name, text] : book)
            if (name == "xl/workbook.xml") text = Prefixed(std::string(head) + c.settings + "</{p}workbook>", c.prefix);
        ASSERT_TRUE(WriteZip(table.file, book));
        table.Export();
        ASSERT_TRUE(UnzipTestsWhole(table.file));
        EXPECT_EQ(Unzipped(table.file, "xl/workbook.xml"),
                  Prefixed(std::string(head) + c.written + "</{p}workbook>", c.prefix));
        // The trader's formulas are his as they were.
        EXPECT_EQ(Unzipped(table.file, "xl/worksheets/sheet2.xml"), Prefixed(kCalculations, c.prefix));
    }
}

// A table of one row exported to a sheet of a book on a clock the test
// sets, in whole seconds; `least`, where given, is the shortest wait between
// two writes.
struct TickingExport {
    TickingExport(const std::string& folder, const std::string& book, const std::string& sheet,
                  std::optional<std::chrono::milliseconds> least = std::nullopt)
    {
        if (least) pacing.least = *least;
        pacing.clock = [this] { return ExcelWritePacing::Clock::time_point(std::chrono::seconds(seconds.load())); };
        queue = std::make_unique<ExcelExportQueue>(ExcelExportQueue::WorkbookFactory{}, pacing);
        AddExportColumns(set);
        AddExportRow(set, "A", "a", "1", "10");
        exporter = std::make_unique<CTableExport>(set, CTableExport::Services{&host, queue.get(), &exportLock, {}});
        STableExportSettings s;
        s.excelExport = true;
        s.excelDir = folder;
        s.excelBook = book;
        s.excelSheet = sheet;
        exporter->ApplySettings(s);
    }
    // At `second`, the row's name changes to `name` and the table exports;
    // returns once the queue carried out what it was given.
    void Tick(int second, const std::string& name)
    {
        seconds = second;
        CTRow* row = set.GetRow(0);
        row->SetText(1, name);
        row->SetChanged(true);
        exporter->RunExport();
        queue->WaitCarriedOut();
    }
    // The table closes, and the queue ends with the program.
    void End()
    {
        exporter.reset();
        queue.reset();
    }

    std::atomic<int> seconds{0};
    ExcelWritePacing pacing;
    std::unique_ptr<ExcelExportQueue> queue;
    Host host;
    CTRowSet set;
    std::mutex exportLock;
    std::unique_ptr<CTableExport> exporter;
};

// A table whose cells change every second is written at most once in a
// while: the changes that come meanwhile wait for their time and go in one
// write; a change after a quiet time is written at once, and the last one
// held back is written when the queue ends.
TEST(XlsxWorkbookTest, ATickingTableIsWrittenAtMostOnceInAWhileAndItsLastChangeAtTheEnd)
{
    kestra::test::TempDir dir;
    const std::filesystem::path file = dir / "book.xlsx";
    TickingExport ticking(dir.path().string() + "/", "book", "S", std::chrono::seconds(5));
    const auto sheetHolds = [&](const std::string& name) {
        return Unzipped(file, "xl/worksheets/sheet1.xml").find("<t>" + name + "</t>") != std::string::npos;
    };

    ticking.Tick(0, "t0");  // the first write: at once
    ASSERT_TRUE(sheetHolds("t0"));
    FileState written = StateOf(file);
    for (int second = 1; second < 5; ++second) {
        ticking.Tick(second, "t" + std::to_string(second));
        EXPECT_TRUE(StateOf(file) == written) << second;
    }
    ticking.Tick(5, "t5");  // five seconds after the last write: the changes held back go, with this one
    EXPECT_TRUE(sheetHolds("t5"));
    EXPECT_FALSE(StateOf(file) == written);
    written = StateOf(file);
    ticking.Tick(6, "t6");
    EXPECT_TRUE(StateOf(file) == written);
    // The table closes, and the queue ends with the program: nothing is lost.
    ticking.End();
    EXPECT_TRUE(sheetHolds("t6"));
    EXPECT_EQ(ticking.host.stopped, std::vector<std::string>{});
}

// A book the trader keeps large is written the less often the larger it
// is: at 5 MB a second, a book of about 48 MB (its own part stored) waits
// between 9 and 10 seconds after a write, whether the settings name its
// folder and file in Latin or Cyrillic letters.
TEST(XlsxWorkbookTest, ALargeBookIsWrittenAtItsPaceWhateverItsName)
{
    const struct {
        const char* folder;  // UTF-8, as the trader typed them
        const char* book;
    } cases[] = {{"out", "book"}, {"Выгрузка", "Книга трейдера"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        kestra::test::TempDir dir;
        const std::filesystem::path folder = dir / kestra::platform::FilePath(W(c.folder));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / kestra::platform::FilePath(W(c.book) + ".xlsx");
        // The trader's book: the terminal's sheet, and a part of his own
        // stored as his program saved it.
        ASSERT_TRUE(WriteZip(file, TradersBook("")));
        {
            std::string own;
            for (int n = 0; own.size() < 47'500'000; ++n)
                own += "<r>" + std::to_string(static_cast<long long>(n) * 7919 % 1000003) + "</r>";
            zip_t* zip = zip_open(file.c_str(), 0, nullptr);
            ASSERT_NE(zip, nullptr);
            const zip_int64_t index =
                zip_file_add(zip, "xl/media/own.xml", zip_source_buffer(zip, own.data(), own.size(), 0), 0);
            ASSERT_GE(index, 0);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
            ASSERT_EQ(zip_close(zip), 0);
        }
        TickingExport ticking(kestra::platform::PathText(folder) + "/", W(c.book), W("Котировки"));
        // A change each second; the seconds at which the file was written.
        std::vector<int> written;
        struct stat last {};
        ::stat(file.c_str(), &last);
        for (int second = 0; second <= 10; ++second) {
            ticking.Tick(second, "t" + std::to_string(second));
            struct stat now {};
            ::stat(file.c_str(), &now);
            if (now.st_ino != last.st_ino || now.st_mtim.tv_sec != last.st_mtim.tv_sec ||
                now.st_mtim.tv_nsec != last.st_mtim.tv_nsec)
                written.push_back(second);
            last = now;
        }
        EXPECT_EQ(written, (std::vector<int>{0, 10}));
        ticking.End();
        EXPECT_EQ(ticking.host.stopped, std::vector<std::string>{});
    }
}

// A change held back is written when its time comes, whether or not the
// table exports again.
TEST(XlsxWorkbookTest, AChangeHeldBackIsWrittenWhenItsTimeComes)
{
    ExcelWritePacing pacing;
    pacing.least = std::chrono::milliseconds(200);
    ExcelExportQueue queue({}, pacing);
    kestra::test::TempDir dir;
    ExcelExportTarget target;
    const std::string path = (dir / "book").string();
    const auto write = [&](const char* text) {
        auto block = std::make_unique<ExcelRowBlock>();
        (*block)[1] = {text};
        queue.Enqueue(&target, {path, "S", 1, 1}, std::move(block), 1, 1, 0, true);
        queue.WaitCarriedOut();
    };
    write("first");
    write("second");
    const auto file = dir / "book.xlsx";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Unzipped(file, "xl/worksheets/sheet1.xml").find("<t>second</t>") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_THAT(Unzipped(file, "xl/worksheets/sheet1.xml"), HasSubstr("<t>second</t>"));
    queue.CancelJobs(&target);
}

// Cells written as they are change nothing: the file is not written again.
TEST(XlsxSessionTest, CellsWrittenAsTheyAreLeaveTheFileAlone)
{
    Session s;
    ASSERT_TRUE(WriteZip(s.file, TradersBook("")));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    const ExcelRowBlock rows{{2, {"A", "a", "1", "10"}}, {3, {"C", "c", "3", "12.50"}}};
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 5, rows), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    const FileState written = StateOf(s.file);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 5, rows), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    EXPECT_TRUE(StateOf(s.file) == written);
}

// The parts the export does not change are copied as their bytes lie in the
// file, however the trader's program compressed them.
TEST(XlsxSessionTest, PartsTheExportDoesNotChangeKeepTheirCompressedBytes)
{
    Session s;
    ASSERT_TRUE(WriteZip(s.file, TradersBook("")));
    // Another program's choices: the calculations stored, the styles deflated at its best.
    zip_t* zip = zip_open(s.file.c_str(), 0, nullptr);
    ASSERT_NE(zip, nullptr);
    zip_set_file_compression(zip, zip_name_locate(zip, "xl/worksheets/sheet2.xml", 0), ZIP_CM_STORE, 0);
    zip_set_file_compression(zip, zip_name_locate(zip, "xl/styles.xml", 0), ZIP_CM_DEFLATE, 9);
    ASSERT_EQ(zip_close(zip), 0);
    // unzip -v: each member's length, method, compressed size and CRC.
    const auto listed = [&](const std::string& member) {
        return RunAndRead("unzip -v '" + s.file.string() + "' | awk '$8 == \"" + member + "\" {print $1, $2, $3, $7}'");
    };
    const std::string stored = listed("xl/worksheets/sheet2.xml"), styles = listed("xl/styles.xml");
    ASSERT_THAT(stored, HasSubstr("Stored"));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{2, {"x"}}}), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    EXPECT_EQ(listed("xl/worksheets/sheet2.xml"), stored);
    EXPECT_EQ(listed("xl/styles.xml"), styles);
    EXPECT_TRUE(UnzipTestsWhole(s.file));
}

// Rows of the trader's far from the table are not held once the sheet is in
// the file: the export reads them back when it writes among them, and a
// file another program saved meanwhile is not read as if it were the same.
TEST(XlsxSessionTest, RowsKeptInTheFileAreReadBackWhenTheExportWritesAmongThem)
{
    const auto row = [](int n, const std::string& before) {
        const std::string number = std::to_string(n);
        return "<row r=\"" + number + "\">" + before + "<c r=\"Z" + number + "\" t=\"inlineStr\"><is><t>" + number +
               "</t></is></c></row>";
    };
    const auto cell = [](const std::string& ref, const std::string& text) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    std::string rows, expected;
    for (int n = 1; n <= 1000; ++n) {
        rows += row(n, "");
        expected += row(n, n == 3 ? cell("B3", "near") : n == 700 ? cell("B700", "far") : "");
    }
    Session s;
    ASSERT_TRUE(WriteZip(s.file, BookWithTableSheet(SheetWithRows(rows))));
    ASSERT_EQ(s.book->Open(s.file.string()), ExcelResult::Ok);
    ASSERT_EQ(s.book->EnsureSheet(W("Котировки")), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{2, {"near"}}}), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    ASSERT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{699, {"far"}}}), ExcelResult::Ok);
    ASSERT_EQ(s.book->Flush(), ExcelResult::Ok);
    EXPECT_EQ(s.Sheet(), SheetWithRows(expected, R"(<dimension ref="B1:Z1000"/>)"));
    EXPECT_TRUE(UnzipTestsWhole(s.file));

    // Another program saves the book: rows of its are not taken for the
    // session's, and the file stays as that program left it.
    ZipMembers saved = BookWithTableSheet(SheetWithRows(rows));
    saved.emplace_back("xl/worksheets/sheet3.xml", SheetWithRows(""));
    ASSERT_TRUE(WriteZip(s.file, saved));
    const std::string before = kestra::test::ReadFile(s.file);
    EXPECT_EQ(s.book->WriteRows(W("Котировки"), 2, 1, 2, {{400, {"middle"}}}), ExcelResult::SessionLost);
    EXPECT_EQ(kestra::test::ReadFile(s.file), before);
}

}  // namespace
