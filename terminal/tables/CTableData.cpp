#include "terminal/tables/CTableData.h"

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/HeldJournal.h"
#include "terminal/tables/UpdateBlock.h"

using namespace kestra::tables;

CTableData::CTableData(std::string_view name, TableDataServices* services)
    : m_rows(std::make_unique<CTRowSet>()), m_view(m_rows.get()), m_services(services), m_merge(*m_rows, name),
      m_tableHooks(name, services), m_lastUpdate(Clock::now())
{
    SetTableName(name);
    m_rows->SetName(name);
    m_rows->GetRowsLock().SetRank(kestra::tables::LockRank::ServerTable);
    m_merge.SetReference(services);
    m_merge.SetHooks(&m_hooks);
    m_export = std::make_unique<CTableExport>(*m_rows, CTableExport::Services{&m_exportHost, nullptr, nullptr, {}});
}

CTableData::~CTableData()
{
    // A copy leaves its source's copies before its rows go: the source may be
    // handing it a poll answer on another thread (it waits for that to end).
    if (CTableProcess* source = GetSource()) source->RemoveDependent(this);
    // The services are not called here: a window may hold the table after
    // the store that lent them (and the alert engine) has gone.
}

void CTableData::SetServices(TableDataServices* services)
{
    std::lock_guard merge(m_mergeLock);
    m_services.store(services);
    m_merge.SetReference(services);
    m_tableHooks = ServerTableHooks(GetTableName(), services);
}

bool CTableData::ExportHost::HasExportRight() const
{
    TableDataServices* services = m_table.m_services.load();
    return services && services->HasExportRight();
}

void CTableData::ExportHost::ReportExportStopped(const std::string& text)
{
    if (TableDataServices* services = m_table.m_services.load()) services->ReportExportStopped(text);
}

void CTableData::ExportHost::ShowFileError(const std::string& text)
{
    if (TableDataServices* services = m_table.m_services.load()) services->ShowExportError(text);
}

std::string CTableData::GetName() const { return GetTableName() + "T"; }

bool CTableData::CanRelease() const
{
    TableDataServices* services = m_services.load();
    if (!services) return true;
    TableUpdateHook* alerts = services->GetAlertEngine();
    return !(alerts && services->AlertsKeepWatchedTables() && alerts->HasEnabledRules(*this));
}

int CTableData::ApplyUpdate(CAutoBuffer* buffer)
{
    std::lock_guard merge(m_mergeLock);
    // The copies get this table's block before it is read.
    CTableProcess::ApplyUpdate(buffer);
    UpdateBlock block;
    const bool haveBlock =
        buffer && (IsBidTable() ? ReadOrderBookBlock(*buffer, block) : ReadUpdateBlock(*buffer, block));
    if (haveBlock && block.IsComplete()) SetUpdateToken(block.GetUpdateToken());
    return ApplyBlock(haveBlock ? &block : nullptr) ? 1 : 0;
}

bool CTableData::ApplyBlock(const UpdateBlock* block)
{
    std::lock_guard merge(m_mergeLock);
    MergeFlags flags;
    flags.resetRows = IsResetOnNextUpdate();
    flags.revived = IsRevived();
    if (m_rows->GetHeader().GetColumnCount() > 0) {
        SetResetOnNextUpdate(false);
        SetRevived(false);
    }
    m_mergingData = block && block->HasData();
    const TableMerge::Result result = m_merge.Apply(block, flags);
    if (result.changed) {
        m_lastUpdate.store(Clock::now());
        // New and changed rows go through the filters like the others.
        RefilterRows(true);
        NotifyViews(kRowsChanged, 0);
        RunExport();
    }
    // The first fill ends with the first poll answered after the server took
    // the table's open or refresh, block or none (an empty table sends none).
    // A table marked for a full reload waits for that answer: what comes
    // before it (a poll in flight when a profile switch sent the filters
    // again) changes rows that were there, and the refill after it must not
    // bring them back as new rows. A table not so marked (one the terminal
    // fills itself) ends it with its first block.
    if (flags.resetRows) {
        SetReloadMarked(false);
        SetAwaitingData(false);
    } else if (block && !IsReloadMarked()) {
        SetAwaitingData(false);
    }
    return result.IsLarge();
}

bool CTableData::ReadHeader(CAutoBuffer& buffer)
{
    TableDataServices* services = m_services.load();
    // A table registered by a window before its description came has no
    // caption yet: the journal names it as the description does.
    std::string caption = GetCaption();
    if (caption.empty() && services && AwaitsHeader())
        if (const auto description = services->FindTableDescription(GetTableName())) caption = description->description;
    bool last = false;
    HeldJournal journal;
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        last = ReadColumnDefinitions(buffer, m_rows->GetHeader(), services ? services->GetEnumerations() : nullptr);
        // What the table's window stored by column number waited for these
        // columns: it is read before any of the server's rows.
        TakePendingColumns(journal, caption);
    }
    journal.HandTo(services ? services->GetJournal() : nullptr);
    if (GetDependentCount() == 0) return last;
    // Copy windows opened before the description came have no columns and
    // would drop every block handed on to them. The layout is taken first:
    // under the copies lock a copy takes only its own locks.
    const Layout layout = TakeLayout();
    ForEachCopy([&layout](CTableProcess& copy) {
        auto* data = dynamic_cast<CTableData*>(&copy);
        if (!data) return;
        {
            std::lock_guard rows(data->GetRowsLock());
            if (data->m_rows->GetHeader().GetColumnCount() > 0) return;
        }
        data->SetLayout(layout);
        data->Reapply();
    });
    return last;
}

void CTableData::ShowNewsText(const CTRow& row)
{
    TableDataServices* services = m_services.load();
    if (!services) return;
    std::string text, key;
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        text = FormatNewsText(row);
        key = row.GetKey();
    }
    services->ShowNews(text, key);
}

void CTableData::SetUpdateProcessor(std::unique_ptr<UpdateProcessor> processor)
{
    std::lock_guard rows(m_rows->GetRowsLock());
    m_updateProcessor = std::move(processor);
}

void CTableData::Hooks::OnRowMerged(CTRow& row, bool)
{
    if (m_table.IsPermanent()) m_table.m_tableHooks.OnRowMerged(row);
}

void CTableData::Hooks::AfterMerge(const ChangedRows& rows) { m_table.AfterMerge(rows); }

bool CTableData::IsOneShotTable() const
{
    const std::string& name = GetTableName();
    return name.starts_with("tmpMembersPositions_") || name.starts_with("FO_tmp_limits_") || name == "HISTORDERS" ||
           name == "HISTDEALS";
}

void CTableData::AfterMerge(const ChangedRows& rows)
{
    TableDataServices* services = m_services.load();
    if (services && !rows.empty() && services->HasAlertsRight()) {
        if (TableUpdateHook* alerts = services->GetAlertEngine()) alerts->OnTableUpdate(*this, rows);
    }
    m_tableHooks.AfterMerge(*m_rows, rows);
    // One-shot requests close after their answer: a block with data, not the
    // emptying that an accepted open asks for before the answer comes.
    if (m_mergingData && IsOneShotTable()) {
        SetRefreshFlag(0);
        if (TableOwner* owner = GetOwner()) owner->MakeZombie(*this);
    }
}
