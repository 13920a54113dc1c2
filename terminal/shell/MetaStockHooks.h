// What the shell asks of the MetaStock export, which sits above it: the
// application menu's export commands, and the export list brought back when
// the data is ready after a login. The program hands both to the application
// where it puts the feed together; without them the commands do nothing and
// the start-up only clears the list's marks.
#pragma once

class CConfig;

namespace kestra::shell {

// The MetaStock export commands of the application menu.
class IMetaStockWindows {
public:
    virtual ~IMetaStockWindows() = default;
    // The export list dialog and the add-instrument dialog, modal.
    virtual void ShowExportList() = 0;
    virtual void ShowExportAddSecurity() = 0;
    // Every chart model whose export is enabled starts (today's loaded bars
    // first when asked) or stops.
    virtual void StartAllExports(bool withLoadedData) = 0;
    virtual void StopAllExports() = 0;
};

// Brings back the exports of the export list when the data is ready.
class IMetaStockRestore {
public:
    virtual ~IMetaStockRestore() = default;
    // Clears the entries' marks unless the exports start with the terminal,
    // then sets up each entry's export.
    virtual void RestoreExports(CConfig& config) = 0;
};

}  // namespace kestra::shell
