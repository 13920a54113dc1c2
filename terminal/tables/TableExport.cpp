/*
 * Sends a table's rows to a text file, a workbook and a database procedure, as the current
 * settings ask. RunExport copies the switches under the rows lock, runs the enabled exports one
 * after another and then clears the change marks they worked from. Each export gathers what it
 * needs under the rows lock; the workbook cells go to a queue as jobs, and the database batch is
 * sent after the lock is released. Where both are needed, the export lock comes before the rows
 * lock, so RunExport must be entered without the latter.
 */
#include "terminal/tables/TableExport.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/TempFolder.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ExportValues.h"
#include "terminal/tables/TextFileExport.h"

namespace kestra::tables {

namespace {

std::mutex& OwnExportLock()
{
    // A function-local static gives one mutex to all exports that were handed none, so their
    // workbook exports still exclude each other.
    static std::mutex lock;
    return lock;
}

}  // namespace

CTableExport::CTableExport(CTRowSet& rows, Services services) : m_rows(rows), m_services(std::move(services))
{
    // Queue, lock and client factory are filled in here and used unchecked later. The host has no
    // substitute and may stay null, so each use of it tests for that.
    if (!m_services.queue) m_services.queue = &ExcelExportQueue::Global();
    if (!m_services.exportLock) m_services.exportLock = &OwnExportLock();
    if (!m_services.databaseClient) m_services.databaseClient = [] { return MakeOdbcDatabaseClient(); };
}

// Queued jobs point at m_excel and at this object, so they are withdrawn, by the address of
// m_excel, before the members are destroyed.
CTableExport::~CTableExport() { m_services.queue->CancelJobs(&m_excel); }

void CTableExport::ApplySettings(const STableExportSettings& s)
{
    std::lock_guard rowsLock(m_rows.GetRowsLock());
    m_fileOn = s.fileExport;
    m_fileName = s.fileName;
    m_truncate = s.fileTruncate;
    m_excel.enabled = s.excelExport;
    // Unset workbook places: the default book in the temporary folder, on the
    // sheet named as the table.
    m_excel.book = s.excelBook.empty() ? W("Данные VOVADE") : s.excelBook;
    // The caption: the table's description, or its name while it has none.
    std::string caption = m_services.host ? m_services.host->GetCaption() : std::string();
    if (caption.empty()) caption = m_rows.GetName();
    // Only the derived name is cut, to 30 bytes, which fits the 31 characters Excel allows for a
    // sheet name; a name from the settings is taken whole.
    m_excel.sheet = s.excelSheet.empty() ? caption.substr(0, 30) : s.excelSheet;
    m_excel.folder = s.excelDir;
    if (m_excel.folder.empty()) {
        // The separator is added to the temporary folder only; a folder from the settings is kept
        // exactly as given.
        const auto temp = kestra::platform::TempFolder();
        m_excel.folder = temp ? kestra::platform::PathText(*temp) + "/" : "/";
    }
    m_excel.x = s.excelX;
    m_excel.y = s.excelY;
    m_excel.fullRewrite = 1;
    m_adoOn = s.adoExport;
    m_adoLogin = {s.adoConnect, s.adoUser, s.adoPwd};
    m_adoProcedure = s.adoProc;
    // Nothing else in this class clears the failed mark, so a stopped database export stays
    // stopped until settings are applied again.
    m_adoFailed = false;
    m_adoSendAll = true;
    // An empty list is allowed: the next database batch replaces it with the default columns.
    m_adoColumns = s.adoExportFields;
}

// Returns the values in force, not those once passed in: an empty sheet name given to
// ApplySettings comes back as the shortened caption, and applying the result again fixes that name
// even if the caption has changed.
STableExportSettings CTableExport::GetSettings() const
{
    std::lock_guard rowsLock(m_rows.GetRowsLock());
    STableExportSettings s;
    s.fileExport = m_fileOn;
    s.fileName = m_fileName;
    s.fileTruncate = m_truncate;
    s.excelExport = m_excel.enabled;
    s.excelBook = m_excel.book;
    s.excelSheet = m_excel.sheet;
    s.excelDir = m_excel.folder;
    s.excelX = m_excel.x;
    s.excelY = m_excel.y;
    s.adoExport = m_adoOn;
    s.adoConnect = m_adoLogin.connection;
    s.adoUser = m_adoLogin.user;
    s.adoPwd = m_adoLogin.password;
    s.adoProc = m_adoProcedure;
    s.adoExportFields = m_adoColumns;
    return s;
}

std::string CTableExport::GetLastDatabaseError() const
{
    // The error text has its own lock because AdoExportBatch stores it after releasing the rows
    // lock.
    std::lock_guard lock(m_errorLock);
    return m_lastDatabaseError;
}

int CTableExport::CollectExportColumns()
{
    std::lock_guard rowsLock(m_rows.GetRowsLock());
    // Replaces whatever list the settings held, so a later GetSettings returns the default
    // columns.
    m_adoColumns = DefaultDatabaseColumns(m_rows.GetHeader(), m_rows.GetName());
    return static_cast<int>(m_adoColumns.size());
}

void CTableExport::RunExport()
{
    TableExportHost* host = m_services.host;
    if (!host || !host->HasExportRight()) return;
    bool adoOn, fileOn, excelOn;
    {
        // The lock covers only this copy. Holding it further would make ExportToExcel take the
        // export lock after the rows lock, against its own order.
        std::lock_guard rowsLock(m_rows.GetRowsLock());
        adoOn = m_adoOn;
        fileOn = m_fileOn;
        excelOn = m_excel.enabled;
    }
    if (!adoOn && !fileOn && !excelOn) return;

    // The mark keeps the database export from running at later exports. Two
    // exports may run at once (the settings page and a merge): only the one
    // whose batch set the mark tells the user, so they hear of it once.
    if (adoOn && !m_adoFailed && AdoExportBatch())
        host->ReportExportStopped(FormatStr(W("Ошибка при экспорте в ADO таблицы '%s'. Экспорт остановлен.").c_str(),
                                            host->GetCaption().c_str()));
    if (fileOn) ExportToFile();
    if (excelOn) ExportToExcel();

    // This comes last because the workbook export picks its rows by these marks. With every export
    // off the method has already returned, and the marks stay set.
    std::lock_guard rowsLock(m_rows.GetRowsLock());
    m_rows.SetChangedAll(false);
    m_rows.GetHeader().SetChanged(false);
}

void CTableExport::ExportToFile()
{
    FileExportResult result;
    std::string name, reason;
    {
        // The rows stay locked while the file is written, so it shows one state of the table. The
        // name is copied out so that the error can be shown after the lock is released.
        std::lock_guard rowsLock(m_rows.GetRowsLock());
        name = m_fileName;
        const std::string stamp = FormatExportTimeStamp(m_services.host ? m_services.host->Now() : std::time(nullptr));
        result = ExportRowsToFile(m_rows, ExportPath(name), m_truncate, stamp, &reason);
    }
    if (result == FileExportResult::WriteFailed && m_services.host)
        m_services.host->ShowFileError(
            FormatStr(W("Ошибка при записи в файл '%s': %s").c_str(), name.c_str(), reason.c_str()));
}

void CTableExport::ExportToExcel()
{
    std::lock_guard exportLock(*m_services.exportLock);
    auto block = std::make_unique<ExcelRowBlock>();
    SExcelPlacement placement;
    bool full, resend;
    int lastPosition = -1, columnCount, rowCount;
    {
        std::lock_guard rowsLock(m_rows.GetRowsLock());
        resend = m_excel.fullRewrite != 0;
        // Nothing changed and no rewrite is due, so no job is queued.
        if (!resend && !m_rows.IsChanged()) return;
        const CTHeader& header = m_rows.GetHeader();
        // A full export sends the captions and every row that passes the filters. Changed marks
        // call for one because a row that appears or disappears moves all rows below it on the
        // sheet.
        full = m_marksChanged || header.IsChanged() || resend;
        placement = SExcelPlacement::Of(m_excel);
        columnCount = header.GetColumnCount();
        rowCount = m_rows.GetCount();

        // Visible columns by display position; a column without one has no slot.
        std::vector<std::pair<int, int>> slots;  // (position, column)
        for (int c : VisibleColumns(header)) {
            const int position = header.GetColumn(c)->GetPosition();
            if (position < 0) continue;
            slots.emplace_back(position, c);
            lastPosition = std::max(lastPosition, position);
        }
        // Positions 0, 2 and 5 give a width of 6, with slots 1, 3 and 4 left blank. With no placed
        // column lastPosition stays -1, the width is 0 and no caption row is made.
        const size_t width = static_cast<size_t>(lastPosition + 1);
        if (full && lastPosition >= 0) {
            auto& captions = (*block)[1];
            captions.resize(width);
            for (auto [position, c] : slots)
                captions[position] = header.GetColumn(c)->GetCaption();
        }
        // Every row that passes the filters takes a sheet row, sent or not.
        int number = 2;
        // Captions hold sheet row 1, so data starts at 2. If three rows pass and only the second
        // changed, a partial export sends just that one, as number 3; the first and third still
        // use up 2 and 4.
        m_rows.ForEachSortedRow(0, [&](const CTRow& row) {
            if (!row.GetMark()) return true;
            if (full || row.IsChanged()) {
                auto& texts = (*block)[number];
                texts.resize(width);
                for (auto [position, c] : slots)
                    texts[position] = ExportCellText(row, c);
            }
            ++number;
            return true;
        });
    }
    // The mark is cleared before the jobs are queued: a failure of one of
    // them sets it again for the next export.
    if (resend) m_excel.fullRewrite = 0;
    std::vector<ExcelExportJob> jobs;
    // A full export puts a job without cells ahead of the one that carries the block, and both are
    // handed over in one Enqueue call.
    if (full) jobs.push_back({&m_excel, placement, nullptr, 0, columnCount, rowCount, true, this});
    jobs.push_back({&m_excel, placement, std::move(block), lastPosition, columnCount, rowCount, resend, this});
    m_services.queue->Enqueue(std::move(jobs));
}

void CTableExport::ReportExcelFailure(const std::string& text)
{
    // Jobs carry this object as their failure journal; without a host the text is dropped.
    if (m_services.host) m_services.host->ReportExportStopped(text);
}

bool CTableExport::AdoExportBatch()
{
    if (m_fullSendRunning && !m_adoSendAll) return false;
    SDatabaseBatch batch;
    SDatabaseLogin login;
    bool fullSend = false;
    {
        std::lock_guard rowsLock(m_rows.GetRowsLock());
        // Stopped by another export since this one began.
        if (m_adoFailed) return false;
        // Read once under the lock, so the choice of rows and the full-send flag agree even though
        // m_adoSendAll is changed further down.
        const bool sendAll = m_adoSendAll;
        if (sendAll) {
            m_fullSendRunning = true;
            fullSend = true;
        }
        // The default columns are stored and will show in GetSettings, while a default procedure
        // name is used for this batch only.
        if (m_adoColumns.empty()) m_adoColumns = DefaultDatabaseColumns(m_rows.GetHeader(), m_rows.GetName());
        batch.procedure = m_adoProcedure.empty() ? DefaultProcedureName(m_rows.GetName()) : m_adoProcedure;
        AddDatabaseRows(m_rows, m_adoColumns, sendAll, !m_fileOn && !m_excel.enabled, batch);
        // A table without rows keeps send-all, so its first rows all go.
        if (m_rows.GetCount() > 0) m_adoSendAll = false;
        // The login is copied so that the slow database call needs no rows lock and merges can go
        // on meanwhile.
        login = m_adoLogin;
    }
    bool stopped = false;
    // With no rows to send no client is created, and the batch counts as not stopped.
    if (!batch.rows.empty()) {
        std::string error;
        bool sent = false;
        // Checked before a client is made, so a bad name opens no connection; it stops the export
        // just as a failed send does.
        if (!IsProcedureIdentifier(batch.procedure)) {
            error = "the procedure name is not an identifier";
        } else {
            std::unique_ptr<DatabaseClient> client = m_services.databaseClient();
            sent = client && client->Send(login, batch, &error);
        }
        if (!sent) {
            std::lock_guard lock(m_errorLock);
            m_lastDatabaseError = error;
            // exchange returns the previous value, so of two batches failing together only the
            // first gets true and reports the stop.
            stopped = !m_adoFailed.exchange(true);
            // The flag was cleared before sending; setting it again makes the next permitted batch
            // carry all rows, including those this one failed to deliver.
            m_adoSendAll = true;
        }
    }
    if (fullSend) m_fullSendRunning = false;
    return stopped;
}

}  // namespace kestra::tables
