// One command to the trading server: its code and text arguments (or a JSON
// body), the command text it becomes on the wire, and what its answer does:
// journal lines for orders and messages, subscription bookkeeping in the data
// store, the poll answer's hand-over and JSON answers. What the answers hand
// upwards goes through the interfaces declared here.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Events.h"
#include "terminal/core/JsonTask.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/OrionReq.h"

namespace kestra {

class CPendingCommands;

// Command codes.
namespace netcmd {
inline constexpr unsigned kLogin = 0;
inline constexpr unsigned kFilter = 1;
inline constexpr unsigned kOrder = 2;
inline constexpr unsigned kPassword = 3;
inline constexpr unsigned kRefresh = 4;
inline constexpr unsigned kOpen = 5;
inline constexpr unsigned kClose = 6;
inline constexpr unsigned kParamRefresh = 7;
inline constexpr unsigned kPoll = 8;
inline constexpr unsigned kSubscriptionList = 9;
inline constexpr unsigned kReference = 10;
inline constexpr unsigned kLogout = 11;
inline constexpr unsigned kMessage = 12;
inline constexpr unsigned kStoredSettings = 13;
inline constexpr unsigned kRefreshPeriod = 14;
inline constexpr unsigned kHello = 15;
inline constexpr unsigned kUpload = 16;
inline constexpr unsigned kJson = 17;
// A command whose code was not set yet.
inline constexpr unsigned kNone = 0xFFFFFFFFu;
}  // namespace netcmd

// Event journal record types the answers write.
inline constexpr int kJournalOrderRecord = 1;
inline constexpr int kJournalMessageRecord = 2;

// Most recent message recipients kept.
inline constexpr std::size_t kRecentRecipientLimit = 10;

// A server table as the subscription answers see it (the data store's tables).
class CommandTable {
public:
    virtual ~CommandTable() = default;
    virtual void SetOpenOnServer(bool on) = 0;
    virtual void SetAcknowledged(bool on) = 0;
    virtual void SetResetOnNextUpdate(bool on) = 0;
    virtual void SetParamRefreshWanted(bool on) = 0;
};

// What the answers hand to the data store. Each subscription-list call is
// one step under the store's table-list lock.
class CommandDataStore {
public:
    virtual ~CommandDataStore() = default;
    virtual void WakeWorker() = 0;
    // The poll answer, unpacked; none when no answer came.
    virtual void ApplyTableUpdates(const OrionReqPtr& answer) = 0;
    // Takes the table out of the server subscription list if there, and
    // appends it at the end (the poll answer's bit order).
    virtual void MoveSubscriptionToEnd(CommandTable& table) = 0;
    // Takes the table out of the list; false when it was not there.
    virtual bool RemoveSubscription(CommandTable& table) = 0;
    virtual bool IsSubscribed(CommandTable& table) = 0;
};

// The main frame's message lines (through the application object).
class CommandMessages {
public:
    virtual ~CommandMessages() = default;
    virtual void AddMessage(const std::string& text) = 0;
};

// The settings store's part.
class CommandSettings {
public:
    virtual ~CommandSettings() = default;
    // The next storage-worker cycles run at once when "Boost" is on.
    virtual void StartBoost() = 0;
    // A message went to the recipient: under the recipients list's lock,
    // NoteRecentRecipient on "LastNicks".
    virtual void NoteRecipient(const std::string& name) = 0;
};

// Where the answers go; a missing service skips its part.
struct NetCmdServices {
    JournalSink* journal = nullptr;
    CommandDataStore* store = nullptr;
    CommandMessages* messages = nullptr;
    CommandSettings* settings = nullptr;
};

// Moves the name to the end of the list, or appends it and drops the oldest
// entry beyond the limit.
void NoteRecentRecipient(std::deque<std::string>& list, const std::string& name,
                         std::size_t limit = kRecentRecipientLimit);

// Reads the next line of an answer's unread bytes (up to LF or NUL, a CR
// before the terminator dropped; at the end the rest), consuming it and its
// terminator. False when nothing was left.
bool ReadAnswerLine(CROrionReq& answer, std::string& line);

// The journal text of an order answer: the prefix the answer's first line
// (none: no answer) chooses, followed by the transaction text.
std::string OrderAnswerText(const std::optional<std::string>& firstLine, std::string_view transactionText);

class CNetCmd {
public:
    // No code yet: the caller sets one.
    CNetCmd();
    explicit CNetCmd(unsigned code);
    // Code 17 with a copy of the document.
    explicit CNetCmd(const Json::Value& body);
    virtual ~CNetCmd();
    CNetCmd(const CNetCmd&) = delete;
    CNetCmd& operator=(const CNetCmd&) = delete;

    unsigned GetCode() const { return code_; }
    void SetCode(unsigned code) { code_ = code; }
    // Arguments in the order the command text uses them.
    void AddArg(std::string argument) { args_.push_back(std::move(argument)); }
    const std::vector<std::string>& GetArgs() const { return args_; }
    // The table an open, refresh, close or parameter-refresh command is about.
    void SetTable(std::weak_ptr<CommandTable> table) { table_ = std::move(table); }
    std::shared_ptr<CommandTable> GetTable() const { return table_.lock(); }
    // The login digest's input: the challenge of the server's hello answer.
    void SetChallenge(std::string challenge) { challenge_ = std::move(challenge); }
    const Json::Value& GetJsonBody() const { return body_; }

    // The signing step of an order (code 2), run before any lock is taken:
    // composes the transaction part from the second and third arguments
    // (no signing services: the plain "name text"). Other codes: Plain.
    OrderTextKind ComposeOrderText(OrderSigningServices* signing);
    // The order was not sent because signing failed.
    bool IsSigningRefused() const { return signingRefused_; }
    // The command never went out: it was to go together with others, and
    // one of them, or the connection, stopped them all. Its completion writes
    // no line of its own; the sender says why.
    bool WasNotSent() const { return notSent_; }

    // Appends the command text; true when the buffer is not empty afterwards.
    bool Serialize(CAutoBuffer& out) const;
    std::string CommandText() const;
    // A frame holding the command text, asking for compression and a
    // checksum when its buffer (reserved bytes included) exceeds the threshold.
    OrionReqPtr BuildRequest() const;

    // Stores the answer (none: no answer; a frame that fails to unpack counts
    // as none), runs the answer handler, completes the reply slot and
    // signals the wait event.
    void Complete(OrionReqPtr answer, const NetCmdServices& services);
    // Whether the answer's first line is "OKK". Consumes the answer: a second
    // call returns false.
    bool IsAnswerOk();
    OrionReqPtr GetAnswer() const;
    JsonAnswer GetJsonAnswer() const;
    // For sending the same command again: auto-delete on, no answer, no arguments.
    void Reset();

    // Set (the default): nobody waits, the session's reference is the last
    // one after the answer. A waiter clears it while it waits.
    void SetAutoDelete(bool on) { autoDelete_.store(on); }
    bool IsAutoDelete() const { return autoDelete_.load(); }
    void SetWaitEvent(std::shared_ptr<ManualResetEvent> event);
    void SetReplySlot(std::shared_ptr<JsonReplySlot> slot);

    // The connection the command went out on; 0 before it was sent.
    std::uint64_t GetGeneration() const { return generation_.load(); }
    // The pending list holding the command; none when not pending.
    const CPendingCommands* GetOwner() const { return owner_.load(); }

protected:
    // The answer handler by code; runs with no lock of the session held.
    virtual void OnAnswer(const NetCmdServices& services);

private:
    friend class CPendingCommands;
    void OnOrderAnswer(const NetCmdServices& services);
    void OnTableAnswer(const NetCmdServices& services);
    void OnMessageAnswer(const NetCmdServices& services);
    void OnJsonAnswer();
    std::string LastArg() const { return args_.empty() ? std::string() : args_.back(); }

    unsigned code_ = netcmd::kNone;
    std::vector<std::string> args_;
    std::weak_ptr<CommandTable> table_;
    std::string challenge_;
    Json::Value body_;
    std::optional<std::string> orderText_;
    bool signingRefused_ = false;
    bool notSent_ = false;
    std::atomic<bool> autoDelete_{true};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<const CPendingCommands*> owner_{nullptr};

    mutable std::mutex mutex_;  // guards the four fields below
    OrionReqPtr answer_;
    JsonAnswer jsonAnswer_;
    std::shared_ptr<ManualResetEvent> waitEvent_;
    std::shared_ptr<JsonReplySlot> replySlot_;
};

}  // namespace kestra
