// The three exports of a table that run after every merge, re-filter, filter
// change or recomputation: a tab-separated text file, a workbook written by
// the export queue's worker, and stored-procedure calls into a database.
#pragma once
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/core/WindowSettings.h"
#include "terminal/tables/DatabaseExport.h"
#include "terminal/tables/ExcelExportQueue.h"

class CTRowSet;

namespace kestra::tables {

// What the exports need of the table and the layers above it.
class TableExportHost {
public:
    virtual ~TableExportHost() = default;
    // The session right "right_export".
    virtual bool HasExportRight() const = 0;
    // The table's caption, for messages.
    virtual std::string GetCaption() const = 0;
    // A journal record of type 2 and a message line with the text.
    virtual void ReportExportStopped(const std::string& text) = 0;
    // Shown to the user (a write error of the text file).
    virtual void ShowFileError(const std::string& text) = 0;
    // The time of the export's time stamp.
    virtual std::time_t Now() const { return std::time(nullptr); }
};

class CTableExport final : private ExcelFailureJournal {
public:
    using DatabaseClientFactory = std::function<std::unique_ptr<DatabaseClient>()>;
    struct Services {
        TableExportHost* host = nullptr;
        ExcelExportQueue* queue = nullptr;     // null: the process's queue
        std::mutex* exportLock = nullptr;      // the settings store's export lock; null: one of this module
        DatabaseClientFactory databaseClient;  // empty: unixODBC
    };

    // The row set's name is the table's name.
    CTableExport(CTRowSet& rows, Services services);
    // Drops this table's workbook jobs still queued.
    ~CTableExport();
    CTableExport(const CTableExport&) = delete;
    CTableExport& operator=(const CTableExport&) = delete;

    // Takes new export settings under the rows lock, as applying the export
    // settings page does: the database export may run again and sends every
    // row, the workbook export rewrites everything.
    void ApplySettings(const STableExportSettings& settings);
    STableExportSettings GetSettings() const;

    // The export hook: does nothing without the export right or with every
    // export off. Called without the rows lock held (the workbook export takes
    // the export lock before it).
    void RunExport();
    // The three exports; only RunExport calls them outside tests.
    void ExportToFile();
    void ExportToExcel();
    // True when this batch stopped the database export (it set the failed
    // mark); a batch of an export already stopped is not sent.
    bool AdoExportBatch();

    // Fills the database column list with the default list; returns its length.
    int CollectExportColumns();
    // Set by a re-filter: whether it changed any row's mark.
    void SetMarksChanged(bool changed) { m_marksChanged = changed; }

    bool IsAdoFailed() const { return m_adoFailed; }
    bool IsAdoSendAll() const { return m_adoSendAll; }
    const ExcelExportTarget& GetExcelTarget() const { return m_excel; }
    // The reason of the last failed database batch (no password in it).
    std::string GetLastDatabaseError() const;

private:
    // The host's journal line and message line.
    void ReportExcelFailure(const std::string& text) override;

    CTRowSet& m_rows;
    Services m_services;

    // Guarded by the rows lock.
    bool m_adoOn = false;
    SDatabaseLogin m_adoLogin;
    std::string m_adoProcedure;
    bool m_fileOn = false;
    bool m_truncate = true;
    std::string m_fileName;
    std::vector<int> m_adoColumns;
    bool m_marksChanged = false;

    ExcelExportTarget m_excel;
    std::atomic<bool> m_adoSendAll{true};
    std::atomic<bool> m_adoFailed{false};
    std::atomic<bool> m_fullSendRunning{false};
    mutable std::mutex m_errorLock;  // guards m_lastDatabaseError
    std::string m_lastDatabaseError;
};

}  // namespace kestra::tables
