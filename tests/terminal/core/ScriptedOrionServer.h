// A loopback trading-server stand-in for session tests: each command frame is
// logged and handed to the test's script, which answers it, stays silent or
// drops the connection.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/LoopbackServer.h"

namespace kestra::test {

struct Reply {
    enum class Kind { Answer, Silent, Drop, AnswerThenDrop };
    Kind kind = Kind::Answer;
    std::string payload;
    // AnswerThenDrop: runs after the answer is sent, before the connection is cut.
    std::function<void()> beforeDrop;

    static Reply Answer(std::string payload) { return {Kind::Answer, std::move(payload), {}}; }
    static Reply Silent() { return {Kind::Silent, {}, {}}; }
    static Reply Drop() { return {Kind::Drop, {}, {}}; }
    // The answer, then the connection cut at once (or once `beforeDrop` returns).
    static Reply AnswerThenDrop(std::string payload, std::function<void()> beforeDrop = {})
    {
        return {Kind::AnswerThenDrop, std::move(payload), std::move(beforeDrop)};
    }
};

// A received command: the connection it came on (0, 1, ... in accept order) and its payload.
struct LoggedCommand {
    int connection = 0;
    std::string payload;
};

class ScriptedOrionServer {
public:
    using Script = std::function<Reply(int connection, const std::string& payload)>;

    explicit ScriptedOrionServer(Script script);
    ~ScriptedOrionServer();

    std::uint16_t Port() const { return server_->Port(); }
    // "127.0.0.1:<port>".
    std::string Entry() const;
    std::vector<LoggedCommand> Log() const;
    // The payloads that start with the letter.
    std::vector<std::string> Commands(char letter) const;
    int Connections() const { return server_->Accepted(); }

private:
    void Serve(int fd);

    Script script_;
    mutable std::mutex mutex_;  // guards log_ and next_
    std::vector<LoggedCommand> log_;
    int next_ = 0;
    std::unique_ptr<testing::LoopbackFunctionServer> server_;
};

// The hello answer: challenge, "X1", revision 1, then load, availability and
// the advertised servers.
std::string HelloAnswer(std::string_view challenge = "c0ffee", int load = 0, std::string_view available = "1",
                        std::string_view advertised = "");
// The usual answer to a hello (HelloAnswer()) or a login (`login`); none for
// other commands.
std::optional<Reply> HelloOrLogin(const std::string& payload, const std::string& login = "LOGIN OK\n");
// A script for a plain server: hello answered with HelloAnswer(), a login
// with `login`, anything else with "OKK".
ScriptedOrionServer::Script PlainServer(std::string login = "LOGIN OK\nTEST\nDbSessionId=42\n",
                                        std::string hello = HelloAnswer());

}  // namespace kestra::test
