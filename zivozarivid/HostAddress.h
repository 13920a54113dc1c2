// Addresses of the archive server and the proxy: a dotted IPv4 text or a host
// name, resolved to an IPv4 socket address.
#pragma once
#include <netinet/in.h>
#include <optional>
#include <string>

namespace kestra::zivozarivid {

// The address of the host (dotted text taken as is, a name looked up) with the
// port; nothing, with the reason in *error, when the host has no IPv4 address.
std::optional<sockaddr_in> ResolveIPv4(const std::string& host, int port, std::string* error = nullptr);

}  // namespace kestra::zivozarivid
