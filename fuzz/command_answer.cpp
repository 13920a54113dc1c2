// The answers to the session's commands: the hello answer's lines, the login
// answer with its parameter lines, and each command's answer handler (orders,
// messages, the password, table subscriptions, counted JSON answers) run on
// an answer frame carrying the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/JsonReaderStacks.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Config.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/OrionReq.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/VarStorage.h"

using namespace kestra;

namespace {

// Turns one input into a server answer and runs the client's handling of it. The first byte
// selects a command code and the remaining bytes become the answer's body, packed into a frame and
// read back. A hello answer is unpacked and parsed line by line with no command object, while the
// other codes go through a command's Complete, which reports to these do-nothing sinks and the
// table below. The sinks give fixed replies, so the input's bytes alone decide the path.
struct Sinks : JournalSink, CommandMessages, CommandSettings, CommandDataStore {
    void AddJournalRecord(int, const std::string& text) override { bytes += text.size(); }
    void AddMessage(const std::string& text) override { bytes += text.size(); }
    void StartBoost() override {}
    void NoteRecipient(const std::string& name) override { bytes += name.size(); }
    void WakeWorker() override {}
    void ApplyTableUpdates(const OrionReqPtr&) override {}
    void MoveSubscriptionToEnd(CommandTable&) override {}
    bool RemoveSubscription(CommandTable&) override { return true; }
    bool IsSubscribed(CommandTable&) override { return false; }
    std::size_t bytes = 0;
};

struct Table : CommandTable {
    void SetOpenOnServer(bool) override {}
    void SetAcknowledged(bool) override {}
    void SetResetOnNextUpdate(bool) override {}
    void SetParamRefreshWanted(bool) override {}
};

// Goes through the real packer and reader, so the handlers get a frame built as one from the wire
// is. Null when the reader yields no frame, which the caller must check.
OrionReqPtr Answer(const std::uint8_t* data, std::size_t size)
{
    const std::string wire = PackOrionFrame({reinterpret_cast<const char*>(data), size}, false, false);
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    reader.Feed(wire.data(), wire.size(), frames);
    return frames.empty() ? nullptr : frames.front();
}

void HelloAndLogin(CROrionReq& answer)
{
    std::string challenge, protocol, revision;
    ReadAnswerLine(answer, challenge);
    ReadAnswerLine(answer, protocol);
    ReadAnswerLine(answer, revision);
    // Both conditions must hold to stop here: revision "0" with "X1" returns, but "1" with "X1",
    // or "0" with another protocol, reads on.
    if (AtoI(revision) < 1 && protocol == "X1") return;
    // What follows is read as a login answer.
    std::string first, serverType;
    // These two lines must be taken before the rest is loaded as parameters, since the reads share
    // one position in the answer.
    ReadAnswerLine(answer, first);
    ReadAnswerLine(answer, serverType);
    CAutoBuffer rest;
    rest.Append(answer.View());
    CVarStorage parameters;
    parameters.LoadLines(rest);
    for (const char* name : {"MemberType", "OrderNum", "FaceValueType", "CurrentDate", "Subrk"})
        (void)parameters.GetInt(name);
    (void)CConfig::RepoAccessForRole(parameters.GetString("MemberType"), parameters.GetString("Repo"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const unsigned kCodes[] = {netcmd::kHello, netcmd::kOrder, netcmd::kPassword,     netcmd::kRefresh,
                                      netcmd::kOpen,  netcmd::kClose, netcmd::kParamRefresh, netcmd::kMessage,
                                      netcmd::kJson,  netcmd::kLogin};
    // The remainder keeps any byte in range: 13 % 10 picks entry 3, kRefresh. Reordering or
    // extending the list changes which command a saved input runs.
    const unsigned code = kCodes[data[0] % std::size(kCodes)];
    OrionReqPtr answer = Answer(data + 1, size - 1);
    if (!answer) return 0;
    if (code == netcmd::kHello) {
        if (answer->Unpack()) HelloAndLogin(*answer);
        return 0;
    }
    Sinks sinks;
    // One object fills all four roles, each pointer converting to a different base. It is declared
    // before the command, so it outlives it.
    NetCmdServices services{&sinks, &sinks, &sinks, &sinks};
    auto table = std::make_shared<Table>();
    CNetCmd command(code);
    command.AddArg("SBER");
    command.AddArg("text");
    command.SetTable(table);
    // The answer is moved away here, so the JSON result is asked of the command afterwards.
    command.Complete(std::move(answer), services);
    (void)command.GetJsonAnswer();
    return 0;
}
