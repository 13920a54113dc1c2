// One server table, or a table the terminal fills itself: its rows, the
// merge of poll blocks by key, and what particular tables do after a merge.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ColumnDefinitions.h"
#include "terminal/tables/MergeServices.h"
#include "terminal/tables/ServerTableHooks.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/TableUpdateHook.h"
#include "terminal/tables/UpdateProcessor.h"

namespace kestra::tables {

class UpdateBlock;

// Everything a server table needs of the data store, the session and the
// main frame; the data store implements it. Called on the merging thread
// with the table's rows lock held (see the two base interfaces).
class TableDataServices : public MergeReference, public TableHookServices {
 public:
  // The dictionaries enumeration columns point to.
  virtual const EnumerationSource* GetEnumerations() const = 0;
  // The alert engine; null when there is none.
  virtual TableUpdateHook* GetAlertEngine() const = 0;
  // Session right "right_alerts".
  virtual bool HasAlertsRight() const = 0;
  // The main frame's alert state keeps watched tables open.
  virtual bool AlertsKeepWatchedTables() const = 0;
};

}  // namespace kestra::tables

class CTableData : public CTableProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Services may be given later (before the first merge) or never (a table
  // the terminal fills itself).
  explicit CTableData(std::string_view name, kestra::tables::TableDataServices* services = nullptr);
  // Detaches the table from the alert engine first.
  ~CTableData() override;

  void SetServices(kestra::tables::TableDataServices* services);

  // The table name followed by "T".
  std::string GetName() const override;
  // Merges this table's block of the poll answer (null: no block this time)
  // and consumes it. 1 when the block held 250 data lines or more.
  int ApplyUpdate(CAutoBuffer* buffer) override;
  int GetKind() const override { return 1; }
  // False while the alert engine watches the table and the main frame's
  // alert state keeps such tables.
  bool CanRelease() const override;
  CTRowSet* GetRowSet() const override { return m_rows.get(); }

  // A block already split into tokens (the journal's records); also for
  // tests. The same steps as ApplyUpdate after the block was read.
  bool ApplyBlock(const kestra::tables::UpdateBlock* block);

  // Adds the columns of the table's description; true when the 0x02 line
  // (end of all descriptions) ended it.
  bool ReadHeader(CAutoBuffer& buffer);

  // The news window's text of a news row, and showing it.
  static std::string FormatNewsText(const CTRow& row) { return kestra::tables::FormatNewsText(row); }
  void ShowNewsText(const CTRow& row);

  // Snapshot tables: every block with data replaces all rows.
  void SetClearBeforeUpdate(bool clear) { m_merge.SetClearBeforeUpdate(clear); }
  bool GetClearBeforeUpdate() const { return m_merge.GetClearBeforeUpdate(); }
  void SetBuySellRelabel(bool relabel) { m_merge.SetBuySellRelabel(relabel); }
  // Colours set by the table's windows, under the rows lock.
  kestra::tables::TableMerge::Colours& GetColours() { return m_merge.GetColours(); }
  CTRowSetView& GetView() { return m_view; }
  // The time of the last merge that changed something.
  Clock::time_point GetLastUpdateTime() const { return m_lastUpdate.load(); }

  // The recomputation of a table derived from this one (owned).
  void SetUpdateProcessor(std::unique_ptr<UpdateProcessor> processor);
  UpdateProcessor* GetUpdateProcessor() const { return m_updateProcessor.get(); }

 private:
  class Hooks : public kestra::tables::MergeHooks {
   public:
    explicit Hooks(CTableData& table) : m_table(table) {}
    void OnRowMerged(CTRow& row, bool isNew) override;
    void AfterMerge(const ChangedRows& rows) override;

   private:
    CTableData& m_table;
  };
  void AfterMerge(const ChangedRows& rows);
  bool IsOneShotTable() const;

  // Held for a whole merge; taken before the rows lock.
  std::recursive_mutex m_mergeLock;
  std::unique_ptr<CTRowSet> m_rows;
  CTRowSetView m_view;
  std::unique_ptr<UpdateProcessor> m_updateProcessor;
  std::atomic<kestra::tables::TableDataServices*> m_services;
  kestra::tables::TableMerge m_merge;
  kestra::tables::ServerTableHooks m_tableHooks;
  Hooks m_hooks{*this};
  bool m_mergingData = false;  // the merge running has data lines (merge lock)
  std::atomic<Clock::time_point> m_lastUpdate;
};
