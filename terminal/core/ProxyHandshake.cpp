/*
 * Builds the request bytes for each proxy type and judges the replies, touching no socket itself.
 * Start writes the first request through SendNext, which also empties reply_ and sets how many
 * bytes the next SOCKS reply needs. Feed appends what arrived and hands over to the handler of the
 * configured type, which asks for more, produces the next request or ends the handshake. The
 * caller reads no more than Want() before each Feed, because bytes beyond the reply belong to the
 * target's stream and cannot be given back. finished_ is never cleared, so one object serves one
 * handshake.
 */
#include "terminal/core/ProxyHandshake.h"

#include <algorithm>
#include <cstdio>

#include "terminal/core/Base64.h"

namespace kestra {

namespace {

// The connect command has the same code in SOCKS4 and SOCKS5, so both requests share it.
constexpr char kConnectCommand = 0x01;
// A proxy whose reply headers run on longer than this is not answering CONNECT.
constexpr std::size_t kMaxHttpReply = 16 * 1024;

// High byte first, as SOCKS wants it on any host: 1080 (0x0438) gives 04 38.
std::string Port(std::uint16_t port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)}; }

std::string Address(std::uint32_t a)
{
    return {static_cast<char>(a >> 24), static_cast<char>(a >> 16), static_cast<char>(a >> 8), static_cast<char>(a)};
}

std::string Dotted(std::uint32_t a)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

// A host name goes into requests as it is: no blanks or control bytes that
// would end it early or add a line to the request.
bool IsPlainName(std::string_view name)
{
    // Read as unsigned char: with a signed char, bytes from 0x80 up would be negative and refused
    // as control bytes. An empty name passes, so Start tests for that where a name is needed.
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

ProxyType ProxyTypeFromWord(std::string_view word)
{
    // The match is exact, case included: "socks5" gives None, for which Start fails.
    if (word == "SOCKS4") return ProxyType::Socks4;
    if (word == "SOCKS4A") return ProxyType::Socks4a;
    if (word == "SOCKS5") return ProxyType::Socks5;
    if (word == "HTTP11") return ProxyType::Http11;
    return ProxyType::None;
}

CProxyHandshake::CProxyHandshake(const ProxySettings& settings, ProxyTarget target)
    : settings_(settings), target_(std::move(target))
{
}

// Step 0 and finished_ make Want() return 0 from here on, so a caller that goes by it reads
// nothing more.
CProxyHandshake::Outcome CProxyHandshake::Fail(int report, std::string text)
{
    report_ = report;
    text_ = std::move(text);
    finished_ = true;
    step_ = 0;
    reply_.clear();
    return Outcome::Failed;
}

CProxyHandshake::Outcome CProxyHandshake::SendNext(std::string bytes, int step)
{
    send_ = std::move(bytes);
    // The next reply is collected from empty, since the handlers test bytes by their position from
    // its start.
    reply_.clear();
    step_ = step;
    // SOCKS4 replies are 8 bytes; SOCKS5 method and password replies 2, and
    // a connect reply 5 before its length is known.
    if (settings_.type == ProxyType::Socks4 || settings_.type == ProxyType::Socks4a)
        needed_ = 8;
    else
        needed_ = step == 3 ? 5 : 2;
    return Outcome::Send;
}

CProxyHandshake::Outcome CProxyHandshake::Start()
{
    if (!IsPlainName(target_.name)) return Fail(kProxyRequestFailed, "Bad target host name");
    const bool byName = target_.address == 0;
    switch (settings_.type) {
    case ProxyType::Socks4:
    case ProxyType::Socks4a: {
        // Plain SOCKS4 can carry only an IPv4 address, so an unresolved target fails before
        // anything is sent. SOCKS4A can pass the name on, provided there is one.
        if (byName && (settings_.type == ProxyType::Socks4 || target_.name.empty())) return Fail(kProxyUnresolvable);
        std::string request = std::string{'\x04', kConnectCommand} + Port(target_.port);
        if (byName)
            request += std::string("\0\0\0\x01\0", 5) + target_.name + '\0';
        else
            request += Address(target_.address) + '\0';
        return SendNext(std::move(request), 1);
    }
    case ProxyType::Socks5:
        // The connect request holds the name's length in one byte, so 255 is the limit. Testing
        // here fails early, before the method exchange.
        if (byName && (target_.name.empty() || target_.name.size() > 255))
            return Fail(kProxyRequestFailed, "Bad target host name");
        // Version, number of methods, then the methods: 2 is user and password, 0 is no
        // authentication. With credentials both are offered and the proxy chooses, so FeedSocks5
        // must handle either answer.
        return SendNext(
            settings_.useAuthentication ? std::string("\x05\x02\x02\x00", 4) : std::string("\x05\x01\x00", 3), 1);
    case ProxyType::Http11: {
        // The name wins here even when the address is known, the reverse of the SOCKS requests,
        // which use the name only without an address.
        const std::string host = target_.name.empty() ? Dotted(target_.address) : target_.name;
        const std::string where = host + ":" + std::to_string(target_.port);
        std::string request = "CONNECT " + where + " HTTP/1.1\r\nHost: " + where + "\r\n";
        if (settings_.useAuthentication) {
            // One line per header whatever the length of the credentials.
            const std::string credentials =
                EncodeBase64(settings_.user.value_or("") + ":" + settings_.password.value_or(""));
            request += "Authorization: Basic " + credentials + "\r\nProxy-Authorization: Basic " + credentials + "\r\n";
        }
        request += "\r\n";
        return SendNext(std::move(request), 1);
    }
    case ProxyType::None: break;
    }
    return Fail(kProxyRequestFailed);
}

std::size_t CProxyHandshake::Want() const
{
    if (finished_ || step_ == 0) return 0;
    // The first 8 bytes are no more than "HTTP/1.1", so they cannot run past the headers. After
    // that the end can be seen only by reaching it, hence single bytes.
    if (settings_.type == ProxyType::Http11) return reply_.empty() ? 8 : 1;
    // Above zero while a reply is awaited: the SOCKS handlers answer More only while reply_ is
    // shorter than needed_.
    return needed_ - reply_.size();
}

CProxyHandshake::Outcome CProxyHandshake::Feed(const void* data, std::size_t n)
{
    // Feeding before Start or after the end is a failure, even if the handshake had connected.
    if (finished_ || step_ == 0) return Fail(kProxyRequestFailed);
    reply_.append(static_cast<const char*>(data), n);
    switch (settings_.type) {
    case ProxyType::Socks4:
    case ProxyType::Socks4a: return FeedSocks4();
    case ProxyType::Socks5: return FeedSocks5();
    case ProxyType::Http11: return FeedHttp();
    case ProxyType::None: break;
    }
    return Fail(kProxyRequestFailed);
}

CProxyHandshake::Outcome CProxyHandshake::FeedSocks4()
{
    if (reply_.size() < needed_) return Outcome::More;
    // A granted SOCKS4 request is answered with 0 and then 0x5A; every other code is reported as
    // the same failure.
    if (reply_[0] != 0x00 || static_cast<unsigned char>(reply_[1]) != 0x5A) return Fail(kProxyRequestFailed);
    finished_ = true;
    step_ = 0;
    return Outcome::Connected;
}

std::string CProxyHandshake::Socks5Connect() const
{
    std::string request{'\x05', kConnectCommand, '\x00'};
    if (target_.address != 0)
        request += '\x01' + Address(target_.address);
    else
        request += '\x03' + std::string(1, static_cast<char>(target_.name.size())) + target_.name;
    return request + Port(target_.port);
}

CProxyHandshake::Outcome CProxyHandshake::FeedSocks5()
{
    if (reply_.size() < needed_) return Outcome::More;
    const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(reply_[i]); };
    switch (step_) {
    case 1: {
        // The proxy's choice of method: 0 goes straight to the connect request, skipping step 2; 2
        // sends the credentials; anything else, 0xFF for none acceptable included, ends here.
        if (byte(0) != 0x05) return Fail(kProxyRequestFailed);
        if (byte(1) == 0x00) return SendNext(Socks5Connect(), 3);
        if (byte(1) != 0x02) return Fail(kProxyUnsupportedMethod);
        if (!settings_.useAuthentication) return Fail(kProxyNoCredentials);
        const std::string user = settings_.user.value_or("");
        const std::string password = settings_.password.value_or("");
        // Each length is one byte: longer credentials cannot be sent.
        if (user.size() > 255 || password.size() > 255) return Fail(kProxyAuthRefused);
        return SendNext('\x01' + std::string(1, static_cast<char>(user.size())) + user +
                            std::string(1, static_cast<char>(password.size())) + password,
                        2);
    }
    case 2:
        if (byte(1) != 0x00) return Fail(kProxyAuthRefused);
        return SendNext(Socks5Connect(), 3);
    default:
        // Five bytes are the fixed four and the first of the address, which for a name is its
        // length. This runs once per reply, as needed_ then rises to at least 7.
        if (reply_.size() == 5) {
            if (byte(0) != 0x05 || byte(1) != 0x00) return Fail(kProxyRequestFailed);
            // The bound address: IPv4, an IPv6 address, or a name with its length.
            needed_ = byte(3) == 0x01 ? 10 : byte(3) == 0x04 ? 22 : 7 + byte(4);
            // Each total counts 4 fixed bytes, the address and a 2-byte port: IPv4 4+4+2 = 10,
            // IPv6 4+16+2 = 22, a name of 11 characters 4+1+11+2 = 18. The rest must be read off,
            // or the target's stream would begin with it.
            if (reply_.size() < needed_) return Outcome::More;
        }
        finished_ = true;
        step_ = 0;
        return Outcome::Connected;
    }
}

CProxyHandshake::Outcome CProxyHandshake::FeedHttp()
{
    static constexpr std::string_view kHttp = "HTTP/";
    // Compares only as much as has arrived, so a short first read such as "HTT" passes and a wrong
    // start fails at once.
    const std::size_t head = std::min(reply_.size(), kHttp.size());
    if (reply_.compare(0, head, kHttp.substr(0, head)) != 0)
        return Fail(kProxyRequestFailed, std::string(kNoValidHttpReply));
    const std::size_t lineEnd = reply_.find("\r\n");
    if (lineEnd != std::string::npos) {
        // Judged as soon as the status line is complete, without waiting for the headers.
        // "HTTP/1.1 200 OK" has its blank at 8 and '2' at 9 and goes on; "HTTP/1.1 407 ..." fails
        // with that line as the text.
        const std::size_t blank = reply_.find(' ');
        if (blank >= lineEnd || blank + 1 >= reply_.size() || reply_[blank + 1] != '2')
            return Fail(kProxyRequestFailed, reply_.substr(0, lineEnd));
    }
    // Only the end of reply_ is tested, which suffices because the bytes come one at a time after
    // the first read.
    if (reply_.size() > 3 && reply_.compare(reply_.size() - 4, 4, "\r\n\r\n") == 0) {
        finished_ = true;
        step_ = 0;
        return Outcome::Connected;
    }
    // Without a line end yet, lineEnd is npos and the text is everything received.
    if (reply_.size() > kMaxHttpReply) return Fail(kProxyRequestFailed, reply_.substr(0, lineEnd));
    return Outcome::More;
}

}  // namespace kestra
