// The base of every object the data store feeds with server updates (server
// tables, chart models): subscription state, the windows and listeners told
// when it changes, and the copies that receive the same updates.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "terminal/tables/FairRecursiveMutex.h"

class CAutoBuffer;
class CTRowSet;
class CTableProcess;

namespace kestra::tables {

// What a table needs of the data store that registered it.
class TableOwner {
public:
    virtual ~TableOwner() = default;
    // The table's last window closed (or it was flagged for release): it stays
    // registered but unwanted, so the next cycle closes its subscription.
    virtual void MakeZombie(CTableProcess& table) = 0;
};

// The open tables of the data store, found by name.
class TableFinder {
public:
    virtual ~TableFinder() = default;
    // The registered table of that name, or null.
    virtual std::shared_ptr<CTableProcess> FindTable(std::string_view name) const = 0;
};

}  // namespace kestra::tables

class CTableProcess {
public:
    // Guards the rows of the table and everything derived from them; re-entered
    // by merge hooks that call back into the table.
    using RowsMutex = kestra::tables::FairRecursiveMutex;
    // A window (or any receiver of posted messages), held weakly: a window that
    // is gone is skipped, and its reference still identifies it to unsubscribe.
    using WindowRef = std::weak_ptr<kestra::platform::MessageTarget>;

    static constexpr unsigned kDefaultMessage = kestra::platform::WM_USER + 11;
    static constexpr unsigned kChangeListenerMessage = kestra::platform::WM_USER + 16;
    // wparam of the windows' message.
    enum NotifyReason : std::uintptr_t { kRowsChanged = 0, kFilteredViewChanged = 1, kPeriodic = 2 };

    CTableProcess();
    // Leaves the source's copies and detaches its own copies; frees neither
    // windows nor copies.
    virtual ~CTableProcess();
    CTableProcess(const CTableProcess&) = delete;
    CTableProcess& operator=(const CTableProcess&) = delete;

    // The subscription name; the base gives the table name.
    virtual std::string GetName() const;
    // Hands the update to the copies (see the .cpp); overrides call it first.
    // A null buffer: the table had no block in this poll answer. Returns 1.
    virtual int ApplyUpdate(CAutoBuffer* buffer);
    virtual int GetKind() const { return 0; }
    // Called when the data store registers the table, and again when a table
    // registered before its description came (no columns yet) takes it.
    virtual void OnAdded() {}
    // Re-filter, re-sort and export after settings changed.
    virtual void Reapply() {}
    // Whether the table may become a zombie when its last window closes.
    virtual bool CanRelease() const { return true; }
    // The rows of a table that has them (null for chart models).
    virtual CTRowSet* GetRowSet() const { return nullptr; }
    // The row set's lock when there is a row set, else the table's own.
    RowsMutex& GetRowsLock() const;

    // True when the window was not subscribed yet. Subscribing to a zombie
    // revives it: it is wanted again and its next update marks the header.
    bool Subscribe(const WindowRef& window);
    // False when the window was not subscribed. When the last window goes and
    // the table has an owner: a copy leaves its source's copies, an original
    // that may be released becomes a zombie (outside the subscribers lock).
    bool Unsubscribe(const WindowRef& window);
    // Unsubscribes the document's first view (may be empty) and removes it from
    // the change listeners; the result is that of the removal.
    bool UnsubscribeDocument(const WindowRef& firstView);
    int GetSubscriberCount() const;
    bool AddChangeListener(const WindowRef& window);
    bool RemoveChangeListener(const WindowRef& window);

    // Copies: tables whose source is this one (not owned). A table joins the
    // copies of one source at a time: adding a table that another source
    // lists fails.
    bool AddDependent(CTableProcess* table);
    bool RemoveDependent(CTableProcess* table);
    int GetDependentCount() const;
    // Leaves the old source's copies, joins the new one's (when not null).
    void SetSource(CTableProcess* source, int copyNumber);
    // The source whose copies list this table: null for an original and for a
    // copy that has been detached (its last window closed, or the source is gone).
    CTableProcess* GetSource() const { return m_source.load(); }
    // False for a copy, also once detached.
    bool IsOriginal() const { return !m_isCopy.load(); }
    int GetCopyNumber() const { return m_copyNumber.load(); }
    // The table name of copy number n of a table: "~n~NAME".
    static std::string MakeCopyName(int copyNumber, std::string_view name);

    // Posts the table's message (wparam, lparam) to every subscribed window
    // that still exists, then WM_USER+16 (wparam: this table) to every change
    // listener. Never waits: the sets are copied under their locks and posted
    // to after the locks are released; a refused post is dropped.
    void NotifyViews(std::uintptr_t wparam, std::intptr_t lparam = 0);

    // Wanted: the table should be open on the server; a permanent table always is.
    void SetRefreshFlag(int value);
    int GetRefreshFlag() const { return m_wanted.load(); }
    // Set at construction and when a parameter refresh is requested; cleared
    // once the table has applied an update.
    bool IsAwaitingData() const { return m_awaitingData.load(); }
    void SetAwaitingData(bool value = true) { m_awaitingData.store(value); }
    // The first-fill flag: the same mark.
    bool IsUpdated() const { return IsAwaitingData(); }
    // The data store marks the table for a full reload (its filters or its
    // parameters sent again): it is in its first fill again, and stays so
    // until the server has taken the refresh and sent what it holds now.
    void MarkForReload()
    {
        m_reloadMarked.store(true);
        m_awaitingData.store(true);
    }
    bool IsReloadMarked() const { return m_reloadMarked.load(); }
    void SetReloadMarked(bool value) { m_reloadMarked.store(value); }

    // The table name without its first four characters, trailing blanks removed
    // (the key of an order book "BIDS" + key).
    std::string GetNameTail() const;

    // An order book: a name of at least 4 characters beginning "BID".
    static bool IsBidTable(std::string_view name) { return name.size() >= 4 && name.starts_with("BID"); }
    bool IsBidTable() const { return IsBidTable(m_name); }
    // The open table of the user's own orders that an order book shows:
    // "SHORDERS" for "BIDS", "FO_SHORDERS" for "BIDD", "FUTORDER" for "BIDF";
    // null for other tables or when it is not open.
    std::shared_ptr<CTableProcess> FindOrdersTableForBids(const kestra::tables::TableFinder& tables) const;

    // The zombie mark is taken off; true when it was set (the revived flag then
    // tells the next update to mark the header changed).
    bool Revive();

    // Name and caption are set before the table is registered, or by the data
    // store under its table-list lock.
    const std::string& GetTableName() const { return m_name; }
    void SetTableName(std::string_view name) { m_name.assign(name); }
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(std::string_view caption) { m_caption.assign(caption); }
    // The token is stored by the thread applying a poll answer while the
    // storage worker or a reconnect reads both texts: they are copied under a
    // lock of their own.
    std::string GetUpdateToken() const;
    void SetUpdateToken(std::string_view token);
    std::string GetParameterText() const;
    void SetParameterText(std::string_view text);

    unsigned GetMessage() const { return m_message.load(); }
    void SetMessage(unsigned message) { m_message.store(message); }
    kestra::tables::TableOwner* GetOwner() const { return m_owner.load(); }
    void SetOwner(kestra::tables::TableOwner* owner) { m_owner.store(owner); }

    // Flags driven by the data store's subscription cycle.
    bool IsResetOnNextUpdate() const { return m_resetOnNextUpdate.load(); }
    void SetResetOnNextUpdate(bool value) { m_resetOnNextUpdate.store(value); }
    bool IsPermanent() const { return m_permanent.load(); }
    void SetPermanent(bool value) { m_permanent.store(value); }
    bool IsRevived() const { return m_revived.load(); }
    void SetRevived(bool value) { m_revived.store(value); }
    bool IsZombie() const { return m_zombie.load(); }
    void SetZombie(bool value) { m_zombie.store(value); }
    bool IsParameterRefreshWanted() const { return m_parameterRefreshWanted.load(); }
    void SetParameterRefreshWanted(bool value) { m_parameterRefreshWanted.store(value); }
    bool IsOpenOnServer() const { return m_openOnServer.load(); }
    void SetOpenOnServer(bool value) { m_openOnServer.store(value); }
    bool IsAcknowledged() const { return m_acknowledged.load(); }
    void SetAcknowledged(bool value) { m_acknowledged.store(value); }
    bool IsReleaseOnNextUpdate() const { return m_releaseOnNextUpdate.load(); }
    void SetReleaseOnNextUpdate(bool value) { m_releaseOnNextUpdate.store(value); }

    // The part of an update that belongs to one table: from the start through
    // the line after the line holding only 0x01 (the table's update token); the
    // whole text when there is no such line.
    static std::string_view GetUpdateBlock(std::string_view unread) { return FindUpdateBlock(unread).bytes; }
    // The same, and whether the block came whole: its end line and then its
    // update token line, ended as every line is. An answer cut short (by the
    // server, a proxy, or a length field short of the body) leaves the last
    // block it reaches without one of them.
    struct UpdateBlockSpan {
        std::string_view bytes;
        bool whole = false;
    };
    static UpdateBlockSpan FindUpdateBlock(std::string_view unread);

protected:
    // Runs fn on each copy under the copies lock; fn takes only the copy's own locks.
    void ForEachCopy(const std::function<void(CTableProcess&)>& fn) const;

private:
    static bool Contains(const std::vector<WindowRef>& set, const WindowRef& window);
    static bool Erase(std::vector<WindowRef>& set, const WindowRef& window);

    std::atomic<bool> m_resetOnNextUpdate{true};
    std::atomic<bool> m_permanent{false};
    std::string m_caption;
    std::atomic<unsigned> m_message{kDefaultMessage};
    std::atomic<bool> m_revived{false};
    mutable RowsMutex m_rowsLock;  // for tables without a row set
    std::atomic<bool> m_zombie{false};
    std::atomic<kestra::tables::TableOwner*> m_owner{nullptr};
    std::string m_name;
    mutable std::mutex m_textLock;  // guards m_updateToken and m_parameterText; nothing nests in it
    std::string m_updateToken = "-1";
    std::string m_parameterText;
    std::atomic<bool> m_parameterRefreshWanted{false};
    std::atomic<bool> m_openOnServer{false};
    std::atomic<bool> m_acknowledged{false};
    std::atomic<bool> m_releaseOnNextUpdate{false};
    std::atomic<bool> m_awaitingData{true};
    std::atomic<bool> m_reloadMarked{false};
    std::atomic<int> m_wanted{0};
    // Set while this table is in the source's copies (under the source's copies lock).
    std::atomic<CTableProcess*> m_source{nullptr};
    std::atomic<bool> m_isCopy{false};
    std::atomic<int> m_copyNumber{0};

    // Lock order: subscribers lock before listeners lock. Neither is held while
    // a message is posted or the data store is called.
    mutable std::mutex m_subscribersLock;  // guards m_windows
    std::vector<WindowRef> m_windows;
    mutable std::mutex m_listenersLock;  // guards m_listeners
    std::vector<WindowRef> m_listeners;
    // Held while the copies merge a forwarded update; a copy takes only its own locks.
    mutable std::mutex m_copiesLock;  // guards m_copies
    std::vector<CTableProcess*> m_copies;
};
