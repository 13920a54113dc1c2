/*
 * Checks that a dotted address and a host name both become an IPv4 socket address in network byte
 * order, and that an empty host gives no address but an error text.
 */
#include "zivozarivid/HostAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace kestra::zivozarivid {
namespace {

TEST(HostAddressTest, DottedAddressTakenAsIs)
{
    const auto a = ResolveIPv4("10.1.2.3", 8080);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sin_family, AF_INET);
    EXPECT_EQ(ntohs(a->sin_port), 8080);
    EXPECT_EQ(ntohl(a->sin_addr.s_addr), 0x0A010203u);
}

TEST(HostAddressTest, HostNameResolved)
{
    const auto a = ResolveIPv4("localhost", 1);
    ASSERT_TRUE(a);
    // Only the top byte is compared, so any loopback address passes.
    EXPECT_EQ(ntohl(a->sin_addr.s_addr) >> 24, 127u);
}

TEST(HostAddressTest, NoHostIsAnError)
{
    std::string error;
    EXPECT_FALSE(ResolveIPv4("", 1, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kestra::zivozarivid
