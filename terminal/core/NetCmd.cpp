/*
 * Builds the wire text of a command and carries out what its answer calls for. On the way out
 * CommandText joins the code's letter with the arguments, and BuildRequest puts that text into a
 * frame; a signed order needs ComposeOrderText to run first, since CommandText just picks up the
 * text stored by it. On the way back Complete stores the unpacked answer, runs the handler for the
 * code and then wakes whoever waits. Handlers that read the answer through IsAnswerOk or
 * ReadAnswerLine use it up. The mutex guards the answer, the JSON result, the wait event and the
 * reply slot, but not the arguments or flags.
 */
#include "terminal/core/NetCmd.h"

#include <algorithm>
#include <charconv>

#include "platform/Cp1251.h"
#include "terminal/core/JsonDocs.h"
#include "terminal/core/Md5.h"

namespace kestra {

namespace {

// The first line of the bytes (rules of ReadAnswerLine); returns the bytes
// it takes with its terminator, 0 when there are none.
std::size_t SplitLine(std::string_view bytes, std::string& line)
{
    line.clear();
    if (bytes.empty()) return 0;
    const auto stop = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\0'; });
    if (stop == bytes.end()) {
        line.assign(bytes);
        return bytes.size();
    }
    auto textEnd = stop;
    // A CR is dropped only in front of a terminator: "OKK\r\n" gives "OKK" and takes 5 bytes,
    // while an unterminated tail is copied whole above.
    if (textEnd != bytes.begin() && textEnd[-1] == '\r') --textEnd;
    line.assign(bytes.begin(), textEnd);
    // The terminator is counted, so a blank line takes 1 byte and differs from the 0 that means
    // nothing is left.
    return static_cast<std::size_t>(stop - bytes.begin()) + 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void NoteRecentRecipient(std::deque<std::string>& list, const std::string& name, std::size_t limit)
{
    // With limit 3 and a, b, c held, noting a gives b, c, a and noting d gives b, c, d. Moving a
    // known name leaves the length as it was, so that path needs no trimming.
    if (const auto it = std::find(list.begin(), list.end(), name); it != list.end()) {
        list.erase(it);
        list.push_back(name);
        return;
    }
    list.push_back(name);
    while (list.size() > limit)
        list.pop_front();
}

bool ReadAnswerLine(CROrionReq& answer, std::string& line)
{
    const std::size_t taken = SplitLine(answer.View(), line);
    answer.Skip(taken);
    return taken > 0;
}

std::string OrderAnswerText(const std::optional<std::string>& firstLine, std::string_view transactionText)
{
    std::string text;
    // A missing answer is reported as undetermined, while an unknown first line, even an empty
    // one, gets no prefix at all.
    if (!firstLine)
        text = W("СОСТОЯНИЕ НЕ ОПРЕДЕЛЕНО: ");
    else if (*firstLine == "OKK")
        text = W("Отправлено: ");
    else if (*firstLine == "EEE")
        text = W("ОШИБКА! Отклонено сервером: ");
    else if (*firstLine == "EES")
        text = W("ОШИБКА! Цифровая подпись неизвестна: ");
    text.append(transactionText);
    return text;
}

CNetCmd::CNetCmd() = default;

CNetCmd::CNetCmd(unsigned code) : code_(code) {}

CNetCmd::CNetCmd(const Json::Value& body) : code_(netcmd::kJson), body_(body) {}

CNetCmd::~CNetCmd() = default;

OrderTextKind CNetCmd::ComposeOrderText(OrderSigningServices* signing)
{
    if (code_ != netcmd::kOrder) return OrderTextKind::Plain;
    const std::string name = args_.size() > 1 ? args_[1] : std::string();
    const std::string text = args_.size() > 2 ? args_[2] : std::string();
    OrderText composed =
        signing ? ::kestra::ComposeOrderText(*signing, name, text) : OrderText{OrderTextKind::Plain, name + " " + text};
    // After a refusal the stored text is dropped and CommandText falls back to the unsigned form,
    // so a caller must learn of the refusal from the returned kind or IsSigningRefused, not from
    // the text.
    signingRefused_ = composed.kind == OrderTextKind::SigningFailed;
    if (signingRefused_)
        orderText_.reset();
    else
        orderText_ = std::move(composed.text);
    return composed.kind;
}

std::string CNetCmd::CommandText() const
{
    // A missing argument reads as an empty string, so the separators stay in place. The empty
    // string is static because the lambda returns a reference.
    const auto arg = [this](std::size_t i) -> const std::string& {
        static const std::string none;
        return i < args_.size() ? args_[i] : none;
    };
    const std::string& first = arg(0);
    const std::string& last = args_.empty() ? first : args_.back();
    std::string out;
    switch (code_) {
    case netcmd::kLogin:
        // The password enters the text only through the digest of challenge and password joined,
        // so SetChallenge must come before this.
        out = "l" + first + " " + CMD5Checksum::GetMD5(challenge_ + arg(1));
        if (args_.size() > 2) out += " " + arg(2);
        if (args_.size() > 3) out += " " + arg(3);
        break;
    case netcmd::kFilter: out = "f" + first + " " + arg(1); break;
    case netcmd::kOrder:
        out = "o";
        // Only the first character of the side argument counts: "Buy", "X", "Y" without composed
        // text gives "obX Y", and an empty side gives 's'.
        out += first.empty() ? 's' : cp1251::ToLower(first.front());
        out += orderText_ ? *orderText_ : arg(1) + " " + arg(2);
        break;
    case netcmd::kPassword: out = "p" + first + " " + arg(1) + " " + arg(2); break;
    case netcmd::kRefresh:
        out = "r" + first;
        if (args_.size() > 1) out += "\t" + arg(1);
        break;
    case netcmd::kOpen:
        out = "a" + first;
        // Unlike a refresh, an open leaves out the tab when the second argument is empty.
        if (args_.size() > 1 && !arg(1).empty()) out += "\t" + arg(1);
        break;
    case netcmd::kClose: out = "w" + first; break;
    case netcmd::kParamRefresh: out = "z" + first; break;
    case netcmd::kPoll: out = "x"; break;
    case netcmd::kSubscriptionList: out = "s" + first; break;
    case netcmd::kReference: out = "i"; break;
    case netcmd::kLogout: out = "q"; break;
    // The text is the last argument whatever its position; OnMessageAnswer uses the same pair,
    // front and back.
    case netcmd::kMessage: out = "c" + first + " " + last; break;
    case netcmd::kStoredSettings: out = "g" + first; break;
    case netcmd::kRefreshPeriod: out = "t" + first; break;
    case netcmd::kHello:
        out = "v";
        if (!args_.empty()) out += first + " " + last;
        break;
    case netcmd::kUpload:
        out = "m\n";
        for (const std::string& a : args_)
            out.append(a).append(1, '\n');
        break;
    case netcmd::kJson: out = FormatJsonRequest(body_); break;
    default: break;
    }
    return out;
}

bool CNetCmd::Serialize(CAutoBuffer& out) const
{
    out.Append(CommandText());
    return out.GetCount() > 0;
}

OrionReqPtr CNetCmd::BuildRequest() const
{
    OrionReqPtr frame = CROrionReq::Create();
    frame->Append(CommandText());
    const bool big = frame->GetCount() > kOrionPackThreshold;
    frame->SetCompress(big);
    frame->SetChecksum(big);
    return frame;
}

void CNetCmd::Complete(OrionReqPtr answer, const NetCmdServices& services)
{
    if (answer && !answer->Unpack()) answer.reset();  // a frame that failed its checksum or inflation is no answer
    {
        // The lock ends before the handler runs, because handlers lock this non-recursive mutex
        // themselves through GetAnswer and IsAnswerOk.
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    OnAnswer(services);
    std::shared_ptr<JsonReplySlot> slot;
    std::shared_ptr<ManualResetEvent> event;
    {
        std::lock_guard lock(mutex_);
        slot = replySlot_;
        event = waitEvent_;
    }
    // The slot and event are used outside the lock and after the handler, so a woken thread finds
    // the JSON answer and the handler's other effects in place.
    if (slot) slot->Complete(GetJsonAnswer());
    if (event) event->Set();
}

bool CNetCmd::IsAnswerOk()
{
    OrionReqPtr answer;
    {
        std::lock_guard lock(mutex_);
        // Moving the frame out is what makes the check one-shot; GetAnswer returns nothing
        // afterwards either.
        answer = std::move(answer_);
        answer_.reset();
    }
    if (!answer || !answer->Unpack()) return false;
    std::string line;
    return ReadAnswerLine(*answer, line) && line == "OKK";
}

OrionReqPtr CNetCmd::GetAnswer() const
{
    std::lock_guard lock(mutex_);
    return answer_;
}

JsonAnswer CNetCmd::GetJsonAnswer() const
{
    std::lock_guard lock(mutex_);
    return jsonAnswer_;
}

void CNetCmd::Reset()
{
    // Code, table, challenge, JSON body, wait event and reply slot survive; the login retry loop
    // adds its arguments again after each call.
    autoDelete_.store(true);
    args_.clear();
    orderText_.reset();
    signingRefused_ = false;
    notSent_ = false;
    std::lock_guard lock(mutex_);
    answer_.reset();
    jsonAnswer_.reset();
}

void CNetCmd::SetWaitEvent(std::shared_ptr<ManualResetEvent> event)
{
    std::lock_guard lock(mutex_);
    waitEvent_ = std::move(event);
}

void CNetCmd::SetReplySlot(std::shared_ptr<JsonReplySlot> slot)
{
    std::lock_guard lock(mutex_);
    replySlot_ = std::move(slot);
}

void CNetCmd::OnAnswer(const NetCmdServices& services)
{
    switch (code_) {
    case netcmd::kOrder: OnOrderAnswer(services); break;
    case netcmd::kPassword:
        if (const bool ok = IsAnswerOk(); services.messages)
            services.messages->AddMessage(ok ? W("Пароль был успешно изменен") : W("Ошибка при изменении пароля"));
        break;
    case netcmd::kRefresh:
    case netcmd::kOpen:
    case netcmd::kClose:
    case netcmd::kParamRefresh: OnTableAnswer(services); break;
    case netcmd::kPoll:
        if (services.store) services.store->ApplyTableUpdates(GetAnswer());
        break;
    case netcmd::kMessage: OnMessageAnswer(services); break;
    case netcmd::kJson: OnJsonAnswer(); break;
    // Other codes, such as login and hello, leave the answer stored for the waiting caller to
    // fetch with GetAnswer.
    default: break;
    }
}

void CNetCmd::OnOrderAnswer(const NetCmdServices& services)
{
    // An order whose signing failed was never sent; its journal line is
    // written. One that went nowhere with it is told by its sender.
    if (signingRefused_ || notSent_) return;
    std::optional<std::string> firstLine;
    // An empty frame counts as no answer. SplitLine is used instead of ReadAnswerLine so that the
    // frame stays unread for others.
    if (const OrionReqPtr answer = GetAnswer(); answer && answer->GetCount() > 0) {
        firstLine.emplace();
        SplitLine(answer->View(), *firstLine);
    }
    if (services.journal)
        services.journal->AddJournalRecord(kJournalOrderRecord, OrderAnswerText(firstLine, LastArg()));
    if (services.store) services.store->WakeWorker();
    if (services.settings) services.settings->StartBoost();
}

void CNetCmd::OnTableAnswer(const NetCmdServices& services)
{
    bool ok = IsAnswerOk();
    const std::shared_ptr<CommandTable> table = GetTable();
    CommandDataStore* store = services.store;
    switch (code_) {
    case netcmd::kOpen:
    case netcmd::kRefresh:
        // A failed refresh, like a failed open, marks the table as not open on the server.
        if (!ok) {
            if (table) table->SetOpenOnServer(false);
            return;
        }
        if (table && code_ == netcmd::kOpen) {
            table->SetAcknowledged(true);
            table->SetResetOnNextUpdate(true);
        }
        // The list keeps the order in which the server holds the tables.
        if (table && store) store->MoveSubscriptionToEnd(*table);
        if (store) store->WakeWorker();
        break;
    case netcmd::kClose:
        if (!table || !store) return;
        if (ok)
            store->RemoveSubscription(*table);
        else
            table->SetOpenOnServer(store->IsSubscribed(*table));
        // After a failed close the subscription list decides whether the table still counts as
        // open.
        break;
    case netcmd::kParamRefresh:
        // A table no longer subscribed counts as refreshed, which clears its wanted flag below
        // instead of setting it.
        if (table && store && !store->IsSubscribed(*table)) ok = true;
        if (table) {
            table->SetResetOnNextUpdate(ok);
            table->SetParamRefreshWanted(!ok);
        }
        if (store) store->WakeWorker();
        break;
    default: break;
    }
}

void CNetCmd::OnMessageAnswer(const NetCmdServices& services)
{
    const bool ok = IsAnswerOk();
    if (ok && services.settings && !args_.empty()) services.settings->NoteRecipient(args_.front());
    if (services.journal)
        services.journal->AddJournalRecord(
            kJournalMessageRecord,
            (ok ? W("Сообщение отправлено: ") : W("ВОЗМОЖНО, СООБЩЕНИЕ НЕ ДОСТАВЛЕНО: ")) + LastArg());
}

void CNetCmd::OnJsonAnswer()
{
    const OrionReqPtr answer = GetAnswer();
    std::string line;
    // At least one character must follow the 'j', or rest.front() below would read an empty view.
    // Returning here leaves the JSON answer unset, which callers can tell from an empty document.
    if (!answer || !ReadAnswerLine(*answer, line) || line.size() < 2 || line.front() != 'j') return;
    const std::string_view rest = std::string_view(line).substr(1);
    std::optional<Json::Value> parsed;
    // "j15" means the next 15 bytes are the document, whereas j{"a":1} carries it on the line
    // itself.
    if (IsDigit(rest.front())) {
        // A byte count: the document is that many bytes after the line.
        const std::string_view countText = rest.substr(0, rest.find(' '));
        std::uint64_t count = 0;
        const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
        // A number too large for 64 bits sets the error and ends as an empty document too.
        if (error == std::errc() && count <= answer->GetCount()) {
            parsed = ParseJsonText(answer->View().substr(0, count));
            answer->Skip(count);
        }
        // A count past the frame's end is malformed: an empty answer.
    } else {
        parsed = ParseJsonText(rest);
    }
    // A document that failed to parse is still published, as a null JSON value, to show that an
    // answer came.
    auto document = std::make_shared<Json::Value>();
    if (parsed) *document = std::move(*parsed);
    std::lock_guard lock(mutex_);
    jsonAnswer_ = std::move(document);
}

}  // namespace kestra
