/*
 * Turns a host and a port into an IPv4 socket address, trying dotted text first so that only names
 * reach the resolver.
 */
#include "zivozarivid/HostAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

namespace kestra::zivozarivid {

std::optional<sockaddr_in> ResolveIPv4(const std::string& host, int port, std::string* error)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is cut to 16 bits before it is put in network byte order: 65537 would become 1.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (host.empty()) {
        if (error) *error = "no host given";
        return std::nullopt;
    }
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return address;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (error) *error = std::string("cannot resolve ") + host + ": " + ::gai_strerror(rc);
        return std::nullopt;
    }
    // The first address found is taken, and copied out before the list is freed.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return address;
}

}  // namespace kestra::zivozarivid
