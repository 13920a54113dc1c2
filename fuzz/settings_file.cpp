// A user settings file as the terminal reads it: the INI reader, then what
// is read out of the sections: a table window's settings (own, plain and
// template sections) and the locally kept tables ("data" of "F_" sections)
// parsed into a row set.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/Config.h"
#include "terminal/core/IniFile.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/RowSetSettingsView.h"
#include "terminal/tables/ValueKinds.h"

namespace {

std::unique_ptr<CConfig> MakeConfig()
{
    kestra::ConfigEnvironment env;
    env.programFolder = std::filesystem::temp_directory_path() / "kestra-fuzz-settings";
    env.tempFolder = env.programFolder;
    env.loadRiskPlugin = false;
    return std::make_unique<CConfig>(std::move(env));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<CConfig> config = MakeConfig();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CIniFile& file = config->GetUserFile();
    file.RemoveAll();
    file.LoadText(text);
    // What is saved reads back as the same file.
    const std::string saved = file.SaveText();
    CIniFile again;
    again.LoadText(saved);
    if (again.SaveText() != saved) __builtin_trap();

    std::vector<SColumnLayout> columns(3);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].name = "C" + std::to_string(i);
        columns[i].shownByDefault = true;
    }
    for (const char* table : {"ORDERS", "HISTORDERS", "BIDSTQBRSBER"})
        (void)config->ReadTableWindowSettings({"T", "P", "TT"}, table, columns, "ref");

    CTRowSet rows;
    rows.GetHeader().AddColumn("ID", 8, kestra::tables::kKindText, 0);
    rows.GetHeader().AddColumn("NAME", 20, kestra::tables::kKindText, -1);
    kestra::tables::RowSetSettingsView view(rows);
    for (const auto& [name, section] : file.GetSections()) {
        if (!name.starts_with("F_")) continue;
        CConfig::ParseTableRows(IniSectionGet(section, "data"), view);
        (void)CConfig::FormatTableRows(view);
    }
    // Emptied before the run ends, not when the next one starts: libFuzzer
    // reruns and leak-checks every run that ends holding more memory than it
    // started with.
    file.RemoveAll();
    return 0;
}
