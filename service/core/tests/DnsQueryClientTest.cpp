// The DNS client against a DNS server on 127.0.0.1 that answers with raw
// bytes: good replies, replies that are not ours, and malformed ones.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "service/core/DnsQueryClient.h"
#include "tests/peers/DnsPeer.h"
#include "tests/support/LogCapture.h"

namespace {

using lumo::test::DnsPeer;
using lumo::test::LogCapture;
using Reply = DnsPeer::Reply;

constexpr int kTimeoutMs = 300;

TEST(DnsQueryClient, GoodRepliesFillTheListsInAnswerOrder) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> served;
        std::vector<std::string> addresses;
        std::vector<std::string> aliases;
    } const cases[] = {
        {"one A", Reply::kAddresses, {"10.1.2.3"}, {"10.1.2.3"}, {}},
        {"two A", Reply::kAddresses, {"10.0.0.9", "192.168.7.1"}, {"10.0.0.9", "192.168.7.1"}, {}},
        {"CNAME only", Reply::kCnameOnly, {}, {}, {"alias.test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DnsPeer peer(c.reply, c.served);
        DnsQueryClient client;
        std::vector<std::string> addresses{"old"};
        std::vector<std::string> aliases{"old"};
        int elapsed = -1;
        ASSERT_EQ(client.Lookup("127.0.0.1", peer.port(), "engine.test", &addresses, 5000, &aliases, &elapsed), 1);
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(aliases, c.aliases);
        EXPECT_GE(elapsed, 0);
        EXPECT_LE(elapsed, 5000);
        EXPECT_EQ(peer.questions(), std::vector<std::string>{"engine.test"});
    }
}

TEST(DnsQueryClient, RepliesThatAreNotOursOrBrokenFailAndLeaveTheListAlone) {
    struct Case {
        const char* name;
        Reply reply;
        const char* logged;  // the log line a malformed reply leaves; null: dropped quietly
    } const cases[] = {
        {"name error", Reply::kNameError, nullptr},
        {"another id", Reply::kWrongId, nullptr},
        {"no reply", Reply::kNone, nullptr},
        {"pointer to itself", Reply::kSelfPointer, "dns: malformed answer name"},
        {"pointer past the end", Reply::kPointerPastEnd, "dns: malformed answer name"},
        {"data length past the end", Reply::kRdLengthPastEnd, "dns: answer data runs past"},
        {"address of 3 bytes", Reply::kShortAddress, "dns: address record of 3 bytes"},
        {"label of 64 bytes", Reply::kLongLabel, "dns: malformed answer name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        DnsPeer peer(c.reply);
        DnsQueryClient client;
        std::vector<std::string> addresses{"kept"};
        int elapsed = -1;
        EXPECT_EQ(client.Lookup("127.0.0.1", peer.port(), "engine.test", &addresses, kTimeoutMs, nullptr, &elapsed), 0);
        EXPECT_EQ(addresses, std::vector<std::string>{"kept"});
        EXPECT_EQ(elapsed, kTimeoutMs + 1);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
}

TEST(DnsQueryClient, EveryQueryHasAFreshIdAndTheNameAsLabels) {
    DnsPeer peer(Reply::kAddresses, {"10.9.8.7"});
    std::vector<std::string> addresses;
    for (int i = 0; i < 4; ++i) {
        DnsQueryClient client;
        ASSERT_EQ(client.Lookup("127.0.0.1", peer.port(), "a..b.", &addresses, 5000), 1);
    }
    // Empty labels are skipped: "a..b." asks for a.b.
    EXPECT_EQ(peer.questions(), (std::vector<std::string>{"a.b", "a.b", "a.b", "a.b"}));
    const std::vector<std::uint16_t> ids = peer.ids();
    // Four random 16-bit ids that all agree would be a fixed id.
    EXPECT_GT(std::set<std::uint16_t>(ids.begin(), ids.end()).size(), 1u);
}

TEST(DnsQueryClient, NamesThatCannotBeAskedFailBeforeSending) {
    DnsPeer peer;
    DnsQueryClient client;
    std::vector<std::string> addresses;
    EXPECT_EQ(client.Lookup("127.0.0.1", peer.port(), "", &addresses, kTimeoutMs), 0);
    std::string longLabel(64, 'x');  // one more than a label may hold
    longLabel += ".test";
    EXPECT_EQ(client.Lookup("127.0.0.1", peer.port(), longLabel, &addresses, kTimeoutMs), 0);
    EXPECT_EQ(client.Lookup("not-an-address", peer.port(), "engine.test", &addresses, kTimeoutMs), 0);
    EXPECT_TRUE(peer.questions().empty());
}

TEST(DnsQueryClient, DecodeNameFollowsPointersBackwardsOnly) {
    // "ab.c" at 0, then a pointer to it at 6, then a pointer to the pointer.
    const std::uint8_t message[] = {2, 'a', 'b', 1, 'c', 0, 0xC0, 0x00, 0xC0, 0x06, 0xC0, 0x0A};
    std::string name;
    std::size_t used = 0;
    ASSERT_TRUE(DnsQueryClient::DecodeName(message, sizeof message, 6, true, &name, &used));
    EXPECT_EQ(name, "ab.c");
    EXPECT_EQ(used, 2u);
    ASSERT_TRUE(DnsQueryClient::DecodeName(message, sizeof message, 8, true, &name, &used));
    EXPECT_EQ(name, "ab.c");
    EXPECT_FALSE(DnsQueryClient::DecodeName(message, sizeof message, 6, false, &name, &used));
    EXPECT_FALSE(DnsQueryClient::DecodeName(message, sizeof message, 10, true, &name, &used));  // itself
    EXPECT_FALSE(DnsQueryClient::DecodeName(message, 4, 0, true, &name, &used));                // cut short
}

}  // namespace
