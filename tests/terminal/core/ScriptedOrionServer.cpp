/*
 * Runs a loopback server whose behaviour is decided by the test's script. Serve handles one
 * connection: it takes a number, then reads a frame, logs it, asks the script and acts on the
 * reply until the peer or the script ends it. The log and the connection counter are shared
 * between threads under one mutex. The free functions build the usual replies, so a test scripts
 * only what differs.
 */
#include "tests/terminal/core/ScriptedOrionServer.h"

#include "tests/terminal/core/OrionTestPeer.h"

namespace kestra::test {

ScriptedOrionServer::ScriptedOrionServer(Script script)
    : script_(std::move(script)),
      server_(std::make_unique<testing::LoopbackFunctionServer>([this](int fd) { Serve(fd); }))
{
    // Started only here, when the members that Serve reaches through this are constructed.
    server_->Start();
}

// The server goes first because its handler still uses the script, the mutex and the log.
ScriptedOrionServer::~ScriptedOrionServer() { server_.reset(); }

std::string ScriptedOrionServer::Entry() const { return "127.0.0.1:" + std::to_string(Port()); }

void ScriptedOrionServer::Serve(int fd)
{
    int connection = 0;
    {
        std::lock_guard lock(mutex_);
        connection = next_++;
    }
    PeerFrameReader reader(fd);
    std::string payload;
    while (reader.Next(payload)) {
        {
            std::lock_guard lock(mutex_);
            log_.push_back({connection, payload});
        }
        // Called without the mutex, which is not recursive: a script may thus call Log() or
        // Commands() itself. A Silent reply matches none of the branches below, so the loop reads
        // the next frame with the connection still open.
        const Reply reply = script_(connection, payload);
        if (reply.kind == Reply::Kind::Drop) return;
        if (reply.kind == Reply::Kind::Answer && !SendFrame(fd, reply.payload)) return;
        if (reply.kind == Reply::Kind::AnswerThenDrop) {
            if (SendFrame(fd, reply.payload) && reply.beforeDrop) reply.beforeDrop();
            return;
        }
    }
}

std::vector<LoggedCommand> ScriptedOrionServer::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> ScriptedOrionServer::Commands(char letter) const
{
    std::vector<std::string> out;
    for (const LoggedCommand& c : Log())
        if (!c.payload.empty() && c.payload.front() == letter) out.push_back(c.payload);
    return out;
}

std::string HelloAnswer(std::string_view challenge, int load, std::string_view available, std::string_view advertised)
{
    return std::string(challenge) + "\nX1\n1\n" + std::to_string(load) + "\n" + std::string(available) + "\n" +
           std::string(advertised) + "\n";
}

std::optional<Reply> HelloOrLogin(const std::string& payload, const std::string& login)
{
    if (payload.starts_with("vv ")) return Reply::Answer(HelloAnswer());
    if (payload.starts_with("l")) return Reply::Answer(login);
    return std::nullopt;
}

ScriptedOrionServer::Script PlainServer(std::string login, std::string hello)
{
    return [login = std::move(login), hello = std::move(hello)](int, const std::string& payload) {
        if (payload.starts_with("vv ")) return Reply::Answer(hello);
        if (payload.starts_with("l")) return Reply::Answer(login);
        return Reply::Answer("OKK");
    };
}

}  // namespace kestra::test
