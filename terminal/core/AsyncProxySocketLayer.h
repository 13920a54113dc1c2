// The socket layer that reaches the peer through a SOCKS4, SOCKS4A, SOCKS5 or
// HTTP/1.1 CONNECT proxy: it connects to the proxy, runs the handshake on the
// raw connection while holding back the socket's own traffic, and only then
// lets the socket above see its connect. Without a proxy it passes everything
// through.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/core/ProxyHandshake.h"
#include "terminal/core/SocketLayer.h"

namespace kestra {

class CAsyncProxySocketLayer : public CRSocketLayer {
public:
    // Looks a host name up locally: true with the IPv4 address in host byte order.
    using Resolver = std::function<bool(std::string_view host, std::uint32_t& address)>;

    CAsyncProxySocketLayer();

    // Copies the host; no user or password, authentication off.
    void SetProxy(ProxyType type, std::string_view host, int port);
    // The same with copies of user and password (each may be none), authentication on.
    void SetProxy(ProxyType type, std::string_view host, int port, std::optional<std::string> user,
                  std::optional<std::string> password);
    // Copies the record; none means no proxy.
    void SetProxy(const ProxySettings* settings);
    const ProxySettings& GetProxySettings() const { return settings_; }
    // Replaces the local name look-up (tests).
    void SetResolver(Resolver resolver) { resolver_ = std::move(resolver); }

    int Send(const void* data, int length, int flags) override;
    int Receive(void* buffer, int size, int flags) override;
    void OnReceive(int error) override;
    void OnConnect(int error) override;
    bool Listen(int backlog) override;
    bool GetPeerName(sockaddr* address, socklen_t* length) override;
    bool Connect(std::string_view host, unsigned port) override;
    bool Connect(const sockaddr* address, socklen_t length) override;
    void Close() override;
    bool Accept(CRSocket& newSocket, sockaddr* address, socklen_t* length) override;

    // Handshake step (0 none) and operation (0 none, 1 connecting through the proxy).
    int GetStep() const { return handshake_ ? handshake_->Step() : 0; }
    int GetOperation() const { return operation_; }

private:
    bool HasProxy() const { return settings_.type != ProxyType::None; }
    // Starts the connection to the proxy for the target.
    bool ConnectProxy(ProxyTarget target);
    // Sends the handshake's next request; false after failing the connect.
    bool SendRequest();
    // Ends the handshake: the socket above connects and gets read and write.
    void Succeed();
    // Ends the handshake with a report and a failed connect for the socket above.
    void Fail(int report, int error, const std::string& text = {});
    void Report(int code, const std::string& text);

    ProxySettings settings_;
    Resolver resolver_;
    std::optional<CProxyHandshake> handshake_;
    int operation_ = 0;
    ProxyTarget target_;
};

}  // namespace kestra
