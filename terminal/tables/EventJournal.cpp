#include "terminal/tables/EventJournal.h"

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {

std::string JournalTimeText() { return FormatLocalNow("%d.%m.%Y %H:%M:%S"); }

EventJournal::EventJournal(JournalServices* services) : m_services(services), m_merge(m_rows, "!LOG!") {
  m_rows.SetName("!LOG!");
  CTHeader& header = m_rows.GetHeader();
  header.AddColumn("time", W("Время"), 1, kKindText, true, -1)->SetPosition(0);
  header.AddColumn("msg", W("Сообщение"), 1, kKindText, true, -1)->SetPosition(1);
  header.AddColumn("type", W("Тип"), 1, kKindMessageType, true, -1)->SetPosition(2);
  m_merge.SetClearBeforeUpdate(false);
}

void EventJournal::AddJournalRecord(int type, const std::string& text) {
  const std::string time = m_services ? m_services->NowText() : JournalTimeText();
  const std::string typeText = std::to_string(type);
  // The record's fields go in as they are: a '^' or line break in the text
  // stays in the message instead of shifting the type into another column.
  UpdateBlock block;
  block.AddLine({time, text, typeText});
  {
    std::lock_guard record(m_recordLock);
    bool trimmed = false;
    {
      std::lock_guard rows(m_rows.GetRowsLock());
      if (m_rows.GetCount() > kMaxRows) {
        for (int i = 0; i < kDroppedRows; ++i) {
          m_rows.MarkLinesChanged(m_rows.GetSortedPosition(0), m_rows.GetCount() - 1);
          m_rows.DeleteRow(0);
        }
        trimmed = true;
      }
    }
    if (trimmed && m_services) m_services->JournalChanged();
    m_merge.Apply(&block);
  }
  if (m_services) {
    m_services->JournalChanged();
    if (m_services->AutoShowJournal()) m_services->ShowJournalWindow();
  }
}

void EventJournal::Clear() {
  std::lock_guard record(m_recordLock);
  std::lock_guard rows(m_rows.GetRowsLock());
  m_rows.Clear();
}

}  // namespace kestra::tables
