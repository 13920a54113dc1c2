#include "terminal/tables/EventJournal.h"

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {

std::string JournalTimeText() { return FormatLocalNow("%d.%m.%Y %H:%M:%S"); }

EventJournal::EventJournal(JournalServices* services)
    : m_services(services), m_table(std::make_unique<CTableData>("!LOG!"))
{
    m_table->SetCaption(W("Журнал"));
    m_table->SetClearBeforeUpdate(false);
    m_table->SetResetOnNextUpdate(false);
    CTHeader& header = GetRows().GetHeader();
    header.AddColumn("time", W("Время"), 1, kKindText, true, -1)->SetPosition(0);
    header.AddColumn("msg", W("Сообщение"), 1, kKindText, true, -1)->SetPosition(1);
    header.AddColumn("type", W("Тип"), 1, kKindMessageType, true, -1)->SetPosition(2);
}

void EventJournal::AddJournalRecord(int type, const std::string& text)
{
    const std::string time = m_services ? m_services->NowText() : JournalTimeText();
    const std::string typeText = std::to_string(type);
    // The record's fields go in as they are: a '^' or line break in the text
    // stays in the message instead of shifting the type into another column.
    UpdateBlock block;
    block.AddLine({time, text, typeText});
    {
        std::lock_guard record(m_recordLock);
        CTRowSet& rows = GetRows();
        bool trimmed = false;
        {
            std::lock_guard lock(rows.GetRowsLock());
            if (rows.GetCount() > kMaxRows) {
                for (int i = 0; i < kDroppedRows; ++i) {
                    rows.MarkLinesChanged(rows.GetSortedPosition(0), rows.GetCount() - 1);
                    rows.DeleteRow(0);
                }
                trimmed = true;
            }
        }
        if (trimmed) m_table->Reapply();
        // Appended under the next row number; the journal's windows are told.
        m_table->ApplyBlock(&block);
    }
    if (m_services && m_services->AutoShowJournal()) m_services->ShowJournalWindow();
}

void EventJournal::Clear()
{
    std::lock_guard record(m_recordLock);
    std::lock_guard rows(GetRows().GetRowsLock());
    GetRows().Clear();
}

}  // namespace kestra::tables
