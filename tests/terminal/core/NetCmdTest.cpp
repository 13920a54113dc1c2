// Server commands: the exact command text of every code, the compression
// threshold, and what each answer does (journal lines, subscription
// bookkeeping, poll hand-over, JSON answers).
#include "terminal/core/NetCmd.h"

#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/core/JsonDocs.h"
#include "tests/terminal/core/NetCmdFakes.h"

using namespace kestra;
using kestra::test::FakeServices;
using kestra::test::FakeTable;

namespace {

// The order of the arguments matters, since the command text is built from them by position.
std::shared_ptr<CNetCmd> Command(unsigned code, std::vector<std::string> args)
{
    auto c = std::make_shared<CNetCmd>(code);
    for (auto& a : args)
        c->AddArg(std::move(a));
    return c;
}

// A frame as it arrives from the server (received, not yet unpacked).
OrionReqPtr Answer(std::string_view payload, bool compress = false, bool checksum = false)
{
    const std::string wire = PackOrionFrame(payload, compress, checksum);
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    // EXPECT is used because a fatal ASSERT needs a function returning void. If no frame came out,
    // at(0) throws instead of reading past the vector.
    EXPECT_TRUE(reader.Feed(wire.data(), wire.size(), frames));
    EXPECT_EQ(frames.size(), 1u);
    return frames.at(0);
}

std::string Wire(const CNetCmd& command)
{
    OrionReqPtr frame = command.BuildRequest();
    // BuildRequest gives a frame that still holds plain text; Pack turns it into wire form in
    // place, so View has to come after it.
    EXPECT_TRUE(frame->Pack());
    return std::string(frame->View());
}

}  // namespace

TEST(NetCmd, EveryCodeWritesItsExactText)
{
    // Login sends this digest instead of the password. It depends on the challenge, so
    // SetChallenge has to come before the text is built.
    const std::string digest = "4ddcd668e20c986b222145f23dc79f7b";  // MD5 of "c0ffee" + "secret"
    Json::Value body;
    body["msg"] = "x";
    struct Case {
        unsigned code;
        std::vector<std::string> args;
        std::string text;
    };
    // Near-identical rows differ on purpose. Refresh writes the tab for an empty second argument,
    // while open drops it. Login keeps the space after the third argument even when the fourth is
    // empty. Filter leaves out its third argument. An order starts with "ob" when the first
    // argument is "B" and with "os" when it is empty. The literal before "5\x01" is split because
    // \x015 would be read as one hex escape.
    const Case cases[] = {
        {netcmd::kLogin, {"trader", "secret"}, "ltrader " + digest},
        {netcmd::kLogin, {"trader", "secret", "trader:12345", ""}, "ltrader " + digest + " trader:12345 "},
        {netcmd::kLogin, {"trader", "secret", "trader:12345", "42"}, "ltrader " + digest + " trader:12345 42"},
        {netcmd::kFilter, {"SecBC", "EQBR", "rts"}, "fSecBC EQBR"},
        {netcmd::kOrder, {"B", "ORDER", "TEXT;"}, "obORDER TEXT;"},
        {netcmd::kOrder, {"", "ORDER", "TEXT;"}, "osORDER TEXT;"},
        {netcmd::kPassword, {"trader", "old", "new"}, "ptrader old new"},
        {netcmd::kRefresh, {"ORDERST"}, "rORDERST"},
        {netcmd::kRefresh, {"ORDERST", ""}, "rORDERST\t"},
        {netcmd::kRefresh, {"ORDERST", "p=1"}, "rORDERST\tp=1"},
        {netcmd::kOpen, {"ORDERST"}, "aORDERST"},
        {netcmd::kOpen, {"ORDERST", ""}, "aORDERST"},
        {netcmd::kOpen, {"ORDERST", "p=1"}, "aORDERST\tp=1"},
        {netcmd::kClose, {"ORDERST"}, "wORDERST"},
        {netcmd::kParamRefresh, {"ORDERST"}, "zORDERST"},
        {netcmd::kPoll, {}, "x"},
        {netcmd::kSubscriptionList,
         {"tok\x01SECT\x01"
          "5\x01"},
         "stok\x01SECT\x01"
         "5\x01"},
        {netcmd::kReference, {}, "i"},
        {netcmd::kLogout, {}, "q"},
        {netcmd::kMessage, {"bob", "hi there"}, "cbob hi there"},
        {netcmd::kStoredSettings, {"profile"}, "gprofile"},
        {netcmd::kRefreshPeriod, {"1000"}, "t1000"},
        {netcmd::kHello, {"v", "1.0.0.0"}, "vv 1.0.0.0"},
        {netcmd::kHello, {}, "v"},
        {netcmd::kUpload, {"line 1", "line 2"}, "m\nline 1\nline 2\n"},
        {netcmd::kUpload, {}, "m\n"},
        {18, {"ignored"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " text " << c.text);
        auto command = Command(c.code, c.args);
        command->SetChallenge("c0ffee");
        EXPECT_EQ(command->CommandText(), c.text);
        CAutoBuffer buffer;
        // Serialize reports false when there is no text, as for code 18, and leaves the buffer
        // empty; BuildRequest still yields a frame for it, checked below.
        EXPECT_EQ(command->Serialize(buffer), !c.text.empty());
        EXPECT_EQ(buffer.View(), c.text);
        EXPECT_EQ(Wire(*command), PackOrionFrame(c.text));
    }
    CNetCmd json(body);
    EXPECT_EQ(json.GetCode(), netcmd::kJson);
    // The count 11 covers the bytes of {"msg":"x"} alone, without the newline on either side.
    EXPECT_EQ(json.CommandText(), "j11\n{\"msg\":\"x\"}\n");
    // Bytes on the wire: flags (one-byte length), length, text.
    EXPECT_EQ(Wire(*Command(netcmd::kPoll, {})), std::string("\x01\x01x", 3));
    // An empty text packs to a single zero flags byte, with no length byte after it.
    EXPECT_EQ(Wire(*Command(18, {})), std::string(1, '\0'));
}

TEST(NetCmd, CommandTextsFrom194BytesAreCompressedAndCheckSummed)
{
    // The two sizes sit on either side of the threshold: 193 bytes go out plain, 194 compressed
    // and with a checksum.
    for (const std::size_t size : {std::size_t{193}, std::size_t{194}}) {
        SCOPED_TRACE(size);
        std::string text(size, 'T');
        // Close writes "w" before its argument, so the argument is the text without its first
        // character and the whole command text is exactly size bytes.
        text[0] = 'w';
        auto command = Command(netcmd::kClose, {text.substr(1)});
        OrionReqPtr frame = command->BuildRequest();
        // Before Pack the count includes the kReserved bytes as well as the text.
        EXPECT_EQ(frame->GetCount(), size + CROrionReq::kReserved);
        const bool packed = size >= 194;
        EXPECT_EQ(frame->GetCompress(), packed);
        EXPECT_EQ(frame->GetChecksumFlag(), packed);
        ASSERT_TRUE(frame->Pack());
        const std::string wire(frame->View());
        EXPECT_EQ(wire, PackOrionFrame(text));
        const auto flags = static_cast<std::uint8_t>(wire[0]);
        EXPECT_EQ((flags & (kOrionCompressFlag | kOrionChecksumFlag)) != 0, packed);
        if (!packed) {
            // 0x01 announces a one-byte length and 0xC1 is 193, so the plain text follows from the
            // third byte.
            EXPECT_EQ(wire, std::string("\x01\xC1", 2) + text);
        }
        // What the server reads back is the text either way.
        COrionFrameReader reader;
        std::vector<OrionReqPtr> frames;
        ASSERT_TRUE(reader.Feed(wire.data(), wire.size(), frames));
        ASSERT_TRUE(frames.at(0)->Unpack());
        EXPECT_EQ(frames.at(0)->View(), text);
    }
}

TEST(NetCmd, OrderAnswersWriteTheirJournalLines)
{
    const std::string text = "TRANS_ID=7;ACTION=NEW_ORDER;";
    // A wrong checksum: the frame never becomes readable.
    std::string bad = PackOrionFrame("OKK", false, true);
    // Byte 2 lies behind the flags and the one-byte length. Those stay intact, so the reader still
    // cuts out the frame and Feed succeeds; the damage shows only when the frame is unpacked.
    bad[2] = static_cast<char>(bad[2] ^ 0x55);
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    ASSERT_TRUE(reader.Feed(bad.data(), bad.size(), frames));
    const OrionReqPtr corrupt = frames.at(0);
    struct Case {
        const char* name;
        OrionReqPtr answer;
        std::string line;
    };
    // The first line of the answer decides, with its line ending removed: "OKK\r\nid=5\n" counts
    // as "OKK". The match is on the whole line, so "OK" gets no prefix, and neither does "\nOKK",
    // whose first line is empty. A null, empty or unreadable answer leaves the state of the order
    // undetermined, which is journalled differently from a rejection.
    const Case cases[] = {
        {"no answer", nullptr, W("СОСТОЯНИЕ НЕ ОПРЕДЕЛЕНО: ") + text},
        {"empty answer", Answer(""), W("СОСТОЯНИЕ НЕ ОПРЕДЕЛЕНО: ") + text},
        {"bad checksum", corrupt, W("СОСТОЯНИЕ НЕ ОПРЕДЕЛЕНО: ") + text},
        {"accepted", Answer("OKK"), W("Отправлено: ") + text},
        {"accepted, more lines", Answer("OKK\r\nid=5\n"), W("Отправлено: ") + text},
        {"accepted, compressed", Answer("OKK\n" + std::string(400, 'z'), true, true), W("Отправлено: ") + text},
        {"rejected", Answer("EEE\nreason"), W("ОШИБКА! Отклонено сервером: ") + text},
        {"unknown signature", Answer("EES"), W("ОШИБКА! Цифровая подпись неизвестна: ") + text},
        {"other line", Answer("OK"), text},
        {"empty first line", Answer("\nOKK"), text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices services;
        auto command = Command(netcmd::kOrder, {"B", "ORDER", text});
        command->Complete(c.answer, services.Get());
        // One record of type 1 is written, holding the third argument without the "ORDER" before
        // it.
        EXPECT_EQ(services.journal.Records(), (std::vector<std::pair<int, std::string>>{{1, c.line}}));
        // The wake and the boost come once for each outcome, also when the order was rejected or
        // got no answer.
        EXPECT_EQ(services.store.wakes, 1);
        EXPECT_EQ(services.settings.boosts, 1);
    }
}

TEST(NetCmd, IsAnswerOkConsumesTheAnswer)
{
    FakeServices services;
    CNetCmd command(netcmd::kRefreshPeriod);
    // Completing this code leaves the answer in place for the caller. The first IsAnswerOk reads
    // "OKK" and drops the frame, so a caller that needs the result twice has to store it.
    command.Complete(Answer("OKK"), services.Get());
    EXPECT_TRUE(command.IsAnswerOk());
    EXPECT_FALSE(command.IsAnswerOk());
    EXPECT_EQ(command.GetAnswer(), nullptr);
}

TEST(NetCmd, PasswordAnswerGoesToTheMessageLines)
{
    for (const bool ok : {true, false}) {
        FakeServices services;
        CNetCmd command(netcmd::kPassword);
        // The command has no arguments here, so the handler must work from the answer alone.
        command.Complete(ok ? Answer("OKK") : Answer("ERR"), services.Get());
        EXPECT_EQ(services.messages.lines,
                  std::vector<std::string>{ok ? W("Пароль был успешно изменен") : W("Ошибка при изменении пароля")});
    }
}

TEST(NetCmd, SubscriptionAnswersKeepTheServerListInOrder)
{
    struct Case {
        const char* name;
        unsigned code;
        bool ok;
        bool listed;  // the table is in the subscription list before the answer
        bool listedAfter;
        bool last;  // and then at its end
        // -1 means that the setter must not be called at all, as in FakeTable.
        int openOnServer, acknowledged, resetOnNextUpdate, paramRefreshWanted;
        int wakes;
    };
    // A refused close sets openOnServer from the list: 1 if the table is still subscribed, 0 if
    // not. A refused parameter refresh asks for another try (paramRefreshWanted 1) only while the
    // table is listed; otherwise it ends like an accepted one, with reset 1 and wanted 0. A
    // refused refresh marks the table as not open but leaves its list entry where it was.
    const Case cases[] = {
        {"open ok", netcmd::kOpen, true, false, true, true, -1, 1, 1, -1, 1},
        {"open ok again", netcmd::kOpen, true, true, true, true, -1, 1, 1, -1, 1},
        {"open refused", netcmd::kOpen, false, false, false, false, 0, -1, -1, -1, 0},
        {"refresh ok", netcmd::kRefresh, true, true, true, true, -1, -1, -1, -1, 1},
        {"refresh refused", netcmd::kRefresh, false, true, true, false, 0, -1, -1, -1, 0},
        {"close ok", netcmd::kClose, true, true, false, false, -1, -1, -1, -1, 0},
        {"close refused, listed", netcmd::kClose, false, true, true, false, 1, -1, -1, -1, 0},
        {"close refused, not listed", netcmd::kClose, false, false, false, false, 0, -1, -1, -1, 0},
        {"parameters ok", netcmd::kParamRefresh, true, true, true, false, -1, -1, 1, 0, 1},
        {"parameters refused", netcmd::kParamRefresh, false, true, true, false, -1, -1, 0, 1, 1},
        {"parameters refused, not listed", netcmd::kParamRefresh, false, false, false, false, -1, -1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices services;
        auto table = std::make_shared<FakeTable>();
        FakeTable other;
        // Starting lists are {other, other}, or {table, other, other} when the table is listed. It
        // is never last at the start, so finding it at the end proves that it was moved or added.
        services.store.subscriptions = {&other};
        if (c.listed) services.store.subscriptions.insert(services.store.subscriptions.begin(), table.get());
        services.store.subscriptions.push_back(&other);  // a second entry behind it
        auto command = Command(c.code, {"T"});
        // The test holds its own shared_ptr, because the command does not keep the table alive.
        command->SetTable(table);
        command->Complete(c.ok ? Answer("OKK") : Answer("EEE"), services.Get());
        const auto& list = services.store.subscriptions;
        // Opening a table that is already listed must move its entry; a count of 2 would mean it
        // was added a second time.
        EXPECT_EQ(std::count(list.begin(), list.end(), table.get()), c.listedAfter ? 1 : 0);
        EXPECT_EQ(!list.empty() && list.back() == table.get(), c.last);
        EXPECT_EQ(table->openOnServer, c.openOnServer);
        EXPECT_EQ(table->acknowledged, c.acknowledged);
        EXPECT_EQ(table->resetOnNextUpdate, c.resetOnNextUpdate);
        EXPECT_EQ(table->paramRefreshWanted, c.paramRefreshWanted);
        EXPECT_EQ(services.store.wakes, c.wakes);
    }
}

TEST(NetCmd, SubscriptionAnswerForATableAlreadyGoneChangesNothing)
{
    FakeServices services;
    auto command = Command(netcmd::kOpen, {"T"});
    // The temporary shared_ptr is the only owner, so the table is destroyed at the end of this
    // statement. An accepted open would normally list the table; doing so here would leave a
    // dangling pointer in the store.
    command->SetTable(std::make_shared<FakeTable>());  // released at once
    command->Complete(Answer("OKK"), services.Get());
    EXPECT_TRUE(services.store.subscriptions.empty());
}

TEST(NetCmd, PollAnswerIsHandedToTheStore)
{
    FakeServices services;
    Command(netcmd::kPoll, {})->Complete(Answer("\x03header"), services.Get());
    // A poll without an answer is handed on too, as a null frame, and not dropped.
    Command(netcmd::kPoll, {})->Complete(nullptr, services.Get());
    // The header text comes without flags and length, so the frame was unpacked before the store
    // got it.
    EXPECT_EQ(services.store.updates, (std::vector<std::string>{"\x03header", "<none>"}));
}

TEST(NetCmd, MessageAnswerJournalsAndRemembersTheRecipient)
{
    FakeServices services;
    services.settings.recipients = {"bob", "ann"};
    Command(netcmd::kMessage, {"bob", "hello"})->Complete(Answer("OKK"), services.Get());
    Command(netcmd::kMessage, {"eve", "lost"})->Complete(nullptr, services.Get());
    Command(netcmd::kMessage, {"dan", "empty"})->Complete(Answer(""), services.Get());
    // The records have type 2 and hold the message text without the recipient. An empty answer
    // counts as not delivered, just like a missing one.
    const std::vector<std::pair<int, std::string>> expected = {
        {2, W("Сообщение отправлено: ") + "hello"},
        {2, W("ВОЗМОЖНО, СООБЩЕНИЕ НЕ ДОСТАВЛЕНО: ") + "lost"},
        {2, W("ВОЗМОЖНО, СООБЩЕНИЕ НЕ ДОСТАВЛЕНО: ") + "empty"},
    };
    EXPECT_EQ(services.journal.Records(), expected);
    // "bob" was accepted and moves behind "ann". "eve" and "dan" are not remembered, since their
    // messages got no "OKK".
    EXPECT_EQ(services.settings.recipients, (std::deque<std::string>{"ann", "bob"}));
}

TEST(NetCmd, RecentRecipientsMoveToTheEndAndKeepTen)
{
    std::deque<std::string> list;
    // Fills the list to its limit with u0 to u9, oldest first.
    for (int i = 0; i < 10; ++i)
        NoteRecentRecipient(list, std::string(1, 'u').append(std::to_string(i)));
    // The order becomes u0, u1, u2, u4 to u9, u3.
    NoteRecentRecipient(list, "u3");  // present: moved, nothing dropped
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.back(), "u3");
    EXPECT_EQ(list.front(), "u0");
    NoteRecentRecipient(list, "new");  // eleventh: the oldest goes
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "u1");
    EXPECT_EQ(list.back(), "new");
}

TEST(NetCmd, JsonAnswersInBothFormsAndMalformedOnes)
{
    struct Case {
        const char* name;
        OrionReqPtr answer;
        // False means a null pointer, so no JSON answer at all. True with "null" below means an
        // answer object whose value is JSON null.
        bool hasAnswer;
        std::string json;  // the document written compactly; "null" for an empty answer
        std::string left;  // unread bytes of the frame afterwards
    };
    // With digits after the "j", the document is that many bytes from the next line on: 7 covers
    // {"a":1} and leaves "tail". Without digits it is the rest of the first line, and reading
    // stops after the newline. A count of 99 exceeds the frame, so the value is null and the bytes
    // stay unread; broken inline text also gives null, but its line is used up. A bare "j" yields
    // no answer, even with {} on the next line.
    const Case cases[] = {
        {"counted", Answer("j7\n{\"a\":1}tail"), true, "{\"a\":1}", "tail"},
        {"counted with a note", Answer("j7 bytes\n{\"a\":1}"), true, "{\"a\":1}", ""},
        {"inline", Answer("j{\"a\":1}\nnext"), true, "{\"a\":1}", "next"},
        {"inline, compressed", Answer("j{\"s\":\"" + std::string(300, 'q') + "\"}", true, true), true,
         "{\"s\":\"" + std::string(300, 'q') + "\"}", ""},
        {"count past the end", Answer("j99\n{\"a\":1}"), true, "null", "{\"a\":1}"},
        {"not JSON", Answer("j{broken"), true, "null", ""},
        {"letter only", Answer("j\n{}"), false, "", ""},
        {"other letter", Answer("x{}"), false, "", ""},
        {"empty", Answer(""), false, "", ""},
        {"none", nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices services;
        auto slot = std::make_shared<JsonReplySlot>();
        CNetCmd command{Json::Value(Json::objectValue)};
        command.SetReplySlot(slot);
        command.Complete(c.answer, services.Get());
        const JsonAnswer answer = command.GetJsonAnswer();
        // The slot completes in each case, also with no answer, so whoever waits on it is not left
        // hanging.
        EXPECT_TRUE(slot->IsComplete());
        EXPECT_EQ(slot->Answer(), answer);
        // Stops here on a mismatch, before the answer is used.
        ASSERT_EQ(answer != nullptr, c.hasAnswer);
        if (answer) {
            EXPECT_EQ(answer->isNull() ? std::string("null") : WriteJsonText(*answer), c.json);
            // Completion reads from the very frame held in the case, so its remaining view shows
            // how far parsing went. For the same reason a frame cannot be shared between cases.
            EXPECT_EQ(c.answer->View(), c.left);
        }
    }
}

TEST(NetCmd, CompletionSignalsTheWaiterAndResetAllowsSendingAgain)
{
    FakeServices services;
    auto event = std::make_shared<ManualResetEvent>();
    CNetCmd command(netcmd::kLogin);
    command.AddArg("u");
    // Set away from the default so that the check after Reset can show it being restored.
    command.SetAutoDelete(false);
    command.SetWaitEvent(event);
    command.Complete(Answer("RETRY"), services.Get());
    // A zero timeout only tests the event: Complete must have signalled it before returning.
    EXPECT_TRUE(event->Wait(std::chrono::milliseconds(0)));
    ASSERT_NE(command.GetAnswer(), nullptr);
    // The login answer is still there, unpacked, for the waiter to read after the signal.
    EXPECT_EQ(command.GetAnswer()->View(), "RETRY");
    // Reset drops the arguments as well as the answer, so they have to be added again before the
    // command is sent once more.
    command.Reset();
    EXPECT_TRUE(command.IsAutoDelete());
    EXPECT_EQ(command.GetAnswer(), nullptr);
    EXPECT_TRUE(command.GetArgs().empty());
}
