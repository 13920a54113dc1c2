/*
 * Carries the alert engine's requests to whichever data store is current, from table lookups and
 * text context to journal entries. SetStore swaps store and session under a mutex, and the methods
 * that need the store fetch it anew at each call. While there is none, lookups come back empty and
 * journal output is dropped; notices do not depend on the store.
 */
#include "terminal/alerts/engine/StoreAlertServices.h"

#include "platform/Cp1251.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/DataStoreServices.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/UpdateBlock.h"

namespace kestra::alerts {

StoreSpectatorServices::StoreSpectatorServices(NoticePoster post) : post_(std::move(post)) {}

void StoreSpectatorServices::SetStore(CDataStorage* store, tables::StoreSession* session)
{
    // Both pointers change under one lock, so TextContext cannot pair the store of one login with
    // the session of another.
    std::lock_guard lock(storeMutex_);
    store_ = store;
    session_ = session;
}

CDataStorage* StoreSpectatorServices::Store() const
{
    // The lock covers the copying of the pointer, not its later use, so the store must outlive
    // calls already under way.
    std::lock_guard lock(storeMutex_);
    return store_;
}

std::shared_ptr<CTableProcess> StoreSpectatorServices::FindTable(std::string_view name) const
{
    CDataStorage* store = Store();
    return store ? store->FindTable(name) : nullptr;
}

std::vector<std::shared_ptr<CTableProcess>> StoreSpectatorServices::OpenTables() const
{
    CDataStorage* store = Store();
    return store ? store->GetOpenTables() : std::vector<std::shared_ptr<CTableProcess>>{};
}

SpectatorTextContext StoreSpectatorServices::TextContext() const
{
    SpectatorTextContext context;
    // store_ is read directly here, because Store() would lock the same non-recursive mutex again.
    std::lock_guard lock(storeMutex_);
    if (store_) {
        context.securities = store_->GetReferenceSet("securities");
        context.boards = store_->GetReferenceSet("boards");
    }
    if (session_) context.role = session_->GetParameter("MemberType");
    return context;
}

std::string StoreSpectatorServices::LocalTime(const char* format) const { return tables::FormatLocalNow(format); }

void StoreSpectatorServices::AppendJournal(const std::vector<std::pair<std::string, std::string>>& lines)
{
    CDataStorage* store = Store();
    if (!store) return;
    // Each field as one token: a "^" in a row's text stays in the entry.
    tables::UpdateBlock block;
    for (const auto& [time, entry] : lines)
        block.AddLine({time, entry, "3"});
    store->GetJournal().GetTable().ApplyBlock(&block);
}

void StoreSpectatorServices::PostNotice(SpectatorNotice notice)
{
    // Calling an empty std::function would throw.
    if (post_) post_(std::move(notice));
}

void StoreSpectatorServices::ReportUnreadRules(int count)
{
    if (CDataStorage* store = Store())
        store->AddJournalRecord(tables::EventJournal::kOtherEvent,
                                W("Оповещения: не прочитано сохранённых правил: ") + std::to_string(count));
}

void StoreSpectatorServices::ReportRuleNotes(const std::vector<std::string>& notes)
{
    if (CDataStorage* store = Store())
        for (const std::string& note : notes)
            store->AddJournalLine(note);
}

}  // namespace kestra::alerts
