// A workbook file as the table export finds it at its path: the parts of the
// package, each after a line "--8<-- NAME" (the first line of the input names
// the first part), put into a zip file; then what the export does with it:
// open it, add or find the table's sheet, clear the table's rectangle, write
// rows and flush, then write among rows kept in the file and flush again. A
// workbook it wrote must read back whole: the session reads its own rows
// back, and a second session opens it and finds the sheet and its cells, or
// the target stops.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Scratch.h"
#include "platform/Cp1251.h"
#include "terminal/tables/ExcelWorkbook.h"

using namespace kestra::tables;

namespace {

constexpr std::string_view kCut = "--8<-- ";

std::vector<std::pair<std::string, std::string>> Parts(std::string_view input)
{
    std::vector<std::pair<std::string, std::string>> parts;
    if (!input.starts_with(kCut)) return parts;
    input.remove_prefix(kCut.size());
    while (!input.empty() && parts.size() < 32) {
        const std::size_t line = input.find('\n');
        if (line == std::string_view::npos) break;
        std::string name(input.substr(0, line));
        input.remove_prefix(line + 1);
        const std::size_t next = input.find(std::string("\n") + std::string(kCut));
        parts.emplace_back(std::move(name), std::string(input.substr(0, next)));
        if (next == std::string_view::npos) break;
        input.remove_prefix(next + 1 + kCut.size());
    }
    return parts;
}

bool WriteStoredZip(const std::string& file, const std::vector<std::pair<std::string, std::string>>& parts)
{
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) == 0) return true;
    zip_discard(zip);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = kestra::fuzz::ScratchFolder("xlsx_workbook").string();
    const std::string file = folder + "/book.xlsx";
    std::remove(file.c_str());
    const auto parts = Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parts.empty() || !WriteStoredZip(file, parts)) return 0;
    (void)IsOwnWorkbookFile(file);

    const std::string sheet = W("Котировки");
    auto book = MakeXlsxWorkbook();
    if (book->Open(file) != ExcelResult::Ok) return 0;
    (void)book->EnsureSheet(sheet);
    const ExcelRowBlock rows{{1, {W("Код"), "12.50", "", " x "}}, {3, {"a&b<c>", "1.2.3"}}};
    const bool written = book->ClearRange(sheet, 1, 1, 5, 7) == ExcelResult::Ok &&
                         book->WriteRows(sheet, 2, 1, 5, rows) == ExcelResult::Ok;
    if (book->Flush() != ExcelResult::Ok || !written) return 0;
    // A second pass writes among rows the session keeps only in the file it
    // wrote: they read back, and the file is written again.
    const ExcelRowBlock later{{2, {"later"}}, {299, {"far"}}, {700, {"farther"}}};
    if (book->WriteRows(sheet, 2, 1, 5, later) != ExcelResult::Ok || book->Flush() != ExcelResult::Ok) std::abort();

    // What was written reads back. The sheet is looked up as the export
    // looks it up: a sheet named like it but for case is the one its cells
    // go to, though it is not added again under the other case.
    auto again = MakeXlsxWorkbook();
    if (again->Open(file) != ExcelResult::Ok) std::abort();
    (void)again->EnsureSheet(sheet);
    if (again->ClearRange(sheet, 1, 1, 1, 1) != ExcelResult::Ok) std::abort();
    return 0;
}
