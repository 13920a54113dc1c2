/*
 * Keeps the windows and listeners attached to a data table, and links the table to copies that are
 * fed from its updates. An update goes to ApplyUpdate, which cuts out this table's block and
 * passes it on to each linked copy, while NotifyViews posts messages to the attached windows.
 * Losing the last window can turn an original table into a zombie, and a new subscription revives
 * it. The window, listener, copy and text state each have their own lock, and a copy link is
 * recorded on both sides: in the source's list and in the copy's source pointer.
 */
#include "terminal/tables/CTableProcess.h"

#include <algorithm>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"

using kestra::platform::Message;
using kestra::platform::MessageTarget;

namespace {

// Compares ownership rather than the pointed-to object, so two references to a window still match
// after it has been destroyed. That is what lets an expired window be found and removed from a
// set.
bool SameWindow(const CTableProcess::WindowRef& a, const CTableProcess::WindowRef& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// A reference that never pointed at anything identifies no window.
bool IsNone(const CTableProcess::WindowRef& window) { return SameWindow(window, CTableProcess::WindowRef()); }

// Copies under the lock the targets that still exist.
std::vector<std::shared_ptr<MessageTarget>> LiveTargets(std::mutex& lock,
                                                        const std::vector<CTableProcess::WindowRef>& set)
{
    std::vector<std::shared_ptr<MessageTarget>> live;
    std::lock_guard guard(lock);
    live.reserve(set.size());
    for (const auto& window : set) {
        // The strong reference keeps the target alive after the lock is released, until the caller
        // has finished posting.
        if (auto target = window.lock()) live.push_back(std::move(target));
    }
    return live;
}

}  // namespace

CTableProcess::CTableProcess() = default;

CTableProcess::~CTableProcess()
{
    // Neither side of a source-copy link may keep pointing at a destroyed table.
    if (CTableProcess* source = GetSource()) source->RemoveDependent(this);
    std::lock_guard lock(m_copiesLock);
    for (CTableProcess* copy : m_copies) {
        CTableProcess* expected = this;
        // Clears the pointer only if it still names this table, so a copy that already has another
        // source keeps it.
        copy->m_source.compare_exchange_strong(expected, nullptr);
    }
}

std::string CTableProcess::GetName() const { return m_name; }

CTableProcess::RowsMutex& CTableProcess::GetRowsLock() const
{
    // An attached row set supplies the lock; the table's own one serves only while there is none.
    if (CTRowSet* rows = GetRowSet()) return rows->GetRowsLock();
    return m_rowsLock;
}

bool CTableProcess::Contains(const std::vector<WindowRef>& set, const WindowRef& window)
{
    return std::any_of(set.begin(), set.end(), [&](const WindowRef& w) { return SameWindow(w, window); });
}

bool CTableProcess::Erase(std::vector<WindowRef>& set, const WindowRef& window)
{
    const auto it = std::find_if(set.begin(), set.end(), [&](const WindowRef& w) { return SameWindow(w, window); });
    if (it == set.end()) return false;
    set.erase(it);
    return true;
}

// Returns false for an empty reference or a window already in the set, and in both cases a zombie
// stays a zombie.
bool CTableProcess::Subscribe(const WindowRef& window)
{
    if (IsNone(window)) return false;
    {
        std::lock_guard lock(m_subscribersLock);
        if (Contains(m_windows, window)) return false;
        m_windows.push_back(window);
    }
    // A window reopening a zombie wants the table again.
    if (Revive()) SetRefreshFlag(1);
    return true;
}

bool CTableProcess::Unsubscribe(const WindowRef& window)
{
    bool last;
    {
        std::lock_guard lock(m_subscribersLock);
        if (!Erase(m_windows, window)) return false;
        // Decided under the lock but acted on after its release, so the owner and the source are
        // called without the subscribers lock held.
        last = m_windows.empty();
    }
    kestra::tables::TableOwner* owner = GetOwner();
    if (!last || !owner) return true;
    if (!IsOriginal()) {
        // A copy never becomes a zombie; it only stops receiving its source's updates.
        if (CTableProcess* source = GetSource()) source->RemoveDependent(this);
    } else if (CanRelease()) {
        owner->MakeZombie(*this);
    }
    return true;
}

// The same reference is taken out of both sets, but the result tells only whether it was a change
// listener.
bool CTableProcess::UnsubscribeDocument(const WindowRef& firstView)
{
    Unsubscribe(firstView);
    return RemoveChangeListener(firstView);
}

int CTableProcess::GetSubscriberCount() const
{
    std::lock_guard lock(m_subscribersLock);
    return static_cast<int>(m_windows.size());
}

bool CTableProcess::AddChangeListener(const WindowRef& window)
{
    if (IsNone(window)) return false;
    std::lock_guard lock(m_listenersLock);
    if (Contains(m_listeners, window)) return false;
    m_listeners.push_back(window);
    return true;
}

bool CTableProcess::RemoveChangeListener(const WindowRef& window)
{
    std::lock_guard lock(m_listenersLock);
    return Erase(m_listeners, window);
}

bool CTableProcess::AddDependent(CTableProcess* table)
{
    if (!table || table == this) return false;
    std::lock_guard lock(m_copiesLock);
    CTableProcess* expected = nullptr;
    // Claims the table atomically, and only if it has no source yet, so a table cannot be listed
    // under two sources at once.
    if (!table->m_source.compare_exchange_strong(expected, this)) return false;
    m_copies.push_back(table);
    return true;
}

bool CTableProcess::RemoveDependent(CTableProcess* table)
{
    std::lock_guard lock(m_copiesLock);
    // Searches by address alone, so the table is dereferenced only once it is known to be linked
    // here.
    const auto it = std::find(m_copies.begin(), m_copies.end(), table);
    if (it == m_copies.end()) return false;
    m_copies.erase(it);
    CTableProcess* expected = this;
    table->m_source.compare_exchange_strong(expected, nullptr);
    return true;
}

int CTableProcess::GetDependentCount() const
{
    std::lock_guard lock(m_copiesLock);
    return static_cast<int>(m_copies.size());
}

// The copies lock stays held while fn runs, so the list cannot change from another thread during
// the walk.
void CTableProcess::ForEachCopy(const std::function<void(CTableProcess&)>& fn) const
{
    std::lock_guard lock(m_copiesLock);
    for (CTableProcess* copy : m_copies)
        fn(*copy);
}

void CTableProcess::SetSource(CTableProcess* source, int copyNumber)
{
    if (source == this) source = nullptr;
    // The old link must go first, because AddDependent refuses a table that still has a source.
    // RemoveDependent clears only the pointer, not m_isCopy, so a copy that gets unlinked stays
    // marked as a copy.
    if (CTableProcess* old = GetSource()) old->RemoveDependent(this);
    if (source) source->AddDependent(this);
    m_isCopy.store(source != nullptr);
    m_copyNumber.store(copyNumber);
}

// Number 2 and name "BIDS" give "~2~BIDS".
std::string CTableProcess::MakeCopyName(int copyNumber, std::string_view name)
{
    std::string result = "~";
    result += std::to_string(copyNumber);
    result += '~';
    result += name;
    return result;
}

void CTableProcess::NotifyViews(std::uintptr_t wparam, std::intptr_t lparam)
{
    // Taken in the documented order, each released before anything is posted,
    // so a window thread that subscribes meanwhile never waits for a post.
    const auto windows = LiveTargets(m_subscribersLock, m_windows);
    const auto listeners = LiveTargets(m_listenersLock, m_listeners);
    const unsigned message = GetMessage();
    // A refused post means the window no longer takes messages: it is gone.
    for (const auto& target : windows)
        target->Post(Message{message, wparam, lparam, nullptr});
    // Listeners receive the table's address in place of wparam, which tells them which table
    // changed; the message does not keep the table alive.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    for (const auto& target : listeners)
        target->Post(Message{kChangeListenerMessage, self, lparam, nullptr});
}

// A permanent table stays wanted: even a value of 0 is stored as 1.
void CTableProcess::SetRefreshFlag(int value) { m_wanted.store(IsPermanent() ? 1 : value); }

// Drops the first four characters and trailing spaces: "BIDSABC  " gives "ABC". A name of four
// characters or fewer gives an empty string.
std::string CTableProcess::GetNameTail() const
{
    if (m_name.size() <= 4) return {};
    std::string_view tail = std::string_view(m_name).substr(4);
    while (!tail.empty() && tail.back() == ' ')
        tail.remove_suffix(1);
    return std::string(tail);
}

// The prefix is case-sensitive and must open the name, so "~1~BIDS" matches nothing and yields
// null.
std::shared_ptr<CTableProcess> CTableProcess::FindOrdersTableForBids(const kestra::tables::TableFinder& tables) const
{
    const std::string_view name = m_name;
    if (name.starts_with("BIDS")) return tables.FindTable("SHORDERS");
    if (name.starts_with("BIDD")) return tables.FindTable("FO_SHORDERS");
    if (name.starts_with("BIDF")) return tables.FindTable("FUTORDER");
    return nullptr;
}

std::string CTableProcess::GetUpdateToken() const
{
    std::lock_guard lock(m_textLock);
    return m_updateToken;
}

void CTableProcess::SetUpdateToken(std::string_view token)
{
    std::lock_guard lock(m_textLock);
    m_updateToken.assign(token);
}

std::string CTableProcess::GetParameterText() const
{
    std::lock_guard lock(m_textLock);
    return m_parameterText;
}

void CTableProcess::SetParameterText(std::string_view text)
{
    std::lock_guard lock(m_textLock);
    m_parameterText.assign(text);
}

bool CTableProcess::Revive()
{
    // The exchange lets just one of several concurrent callers see true, so a zombie is revived
    // once.
    if (!m_zombie.exchange(false)) return false;
    m_revived.store(true);
    return true;
}

// The block ends with the line after a lone \x01 line. For "\x01\r\nABC\nXY" the first line ends
// at index 2 and matches once its \r is dropped, the next ends at 6, and the result is the first 7
// bytes with true. Without a complete token line, all the unread text comes back with false.
CTableProcess::UpdateBlockSpan CTableProcess::FindUpdateBlock(std::string_view unread)
{
    size_t pos = 0;
    bool tokenNext = false;
    while (pos < unread.size()) {
        // A line ends at a newline or a NUL; the explicit length 2 keeps the NUL in the search
        // set.
        const size_t end = unread.find_first_of(std::string_view("\n\0", 2), pos);
        if (end == std::string_view::npos) break;  // a line the answer ends inside
        if (tokenNext) return {unread.substr(0, end + 1), true};
        std::string_view line = unread.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        tokenNext = line == "\x01";
        pos = end + 1;
    }
    return {unread, false};
}

int CTableProcess::ApplyUpdate(CAutoBuffer* buffer)
{
    // The request is used up by the exchange and acted on even when buffer is null.
    if (m_releaseOnNextUpdate.exchange(false)) {
        if (kestra::tables::TableOwner* owner = GetOwner()) owner->MakeZombie(*this);
    }
    if (!buffer) return 1;
    // Each copy parses exactly this table's block, from where this table starts
    // reading it, never the rest of the poll answer.
    const std::string_view block = GetUpdateBlock(buffer->View());
    // Read once before the loop so that every copy gets the same reset decision ahead of its own
    // parse.
    const bool reset = IsResetOnNextUpdate();
    std::lock_guard lock(m_copiesLock);
    for (CTableProcess* copy : m_copies) {
        // Each copy gets a buffer of its own, so what one does to it cannot affect the next. The
        // call recurses, so a copy's own copies are fed too.
        CAutoBuffer copyBuffer(1024);
        copyBuffer.Append(block);
        if (reset) copy->SetResetOnNextUpdate(true);
        copy->ApplyUpdate(&copyBuffer);
    }
    return 1;
}
