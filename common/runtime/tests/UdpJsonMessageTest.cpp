// The wire form of the channel's requests and notices, and one datagram
// through the sender to a socket on loopback.
#include <Poco/JSON/Array.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>

#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/UdpSenderCheck.h"

namespace {

using Poco::JSON::Object;

Object Data(std::initializer_list<std::pair<std::string, Poco::Dynamic::Var>> members) {
    Object data;
    for (const auto& [key, value] : members) data.set(key, value);
    return data;
}

struct WireCase {
    const char* name;
    std::string req;
    int id;
    Object data;
    std::string wire;
};

TEST(UdpJsonMessage, WireForm) {
    Object nested = Data({{"path", std::string("/tmp/a")}});
    Poco::JSON::Array list;
    list.add(1);
    list.add(std::string("x"));
    const WireCase cases[] = {
        {"example", "clientcmd", 60009, Data({{"cmdtype", std::string("c2nw_recordpause")}}),
         R"({"data":{"cmdtype":"c2nw_recordpause"},"id":60009,"req":"clientcmd"})"},
        {"empty data", "keeplive", 1, Object(), R"({"data":{},"id":1,"req":"keeplive"})"},
        {"sorted keys", "login", 2,
         Data({{"userId", std::string("u")}, {"hwInfo", std::string("h")}, {"courserecord_id", std::string("c")}}),
         R"({"data":{"courserecord_id":"c","hwInfo":"h","userId":"u"},"id":2,"req":"login"})"},
        {"negative id", "x", -1, Object(), R"({"data":{},"id":-1,"req":"x"})"},
        {"quote, backslash, slash", "x", 3, Data({{"t", std::string("a\"b\\c/d")}}),
         R"({"data":{"t":"a\"b\\c\/d"},"id":3,"req":"x"})"},
        {"control bytes", "x", 4, Data({{"t", std::string("\b\f\n\r\t\x07\x0b")}}),
         R"({"data":{"t":"\b\f\n\r\t\u0007\u000B"},"id":4,"req":"x"})"},
        {"text above ASCII kept", "x", 5, Data({{"t", std::string("录制")}}),
         R"({"data":{"t":"录制"},"id":5,"req":"x"})"},
        {"fraction, null, large and unsigned numbers", "x", 7,
         Data({{"f", 1.5}, {"n", Poco::Dynamic::Var()}, {"l", Poco::Int64(1) << 40}, {"u", 7u}, {"c", 'q'}}),
         R"({"data":{"c":"q","f":1.5,"l":1099511627776,"n":null,"u":7},"id":7,"req":"x"})"},
        {"nested", "x", 6, Data({{"o", nested}, {"l", list}, {"b", true}}),
         R"({"data":{"b":true,"l":[1,"x"],"o":{"path":"\/tmp\/a"}},"id":6,"req":"x"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UdpJsonMessage(c.req, c.id, c.data).ToString(), c.wire) << c.name;
    }
}

TEST(UDPSender, SendsOneDatagramToTheAddress) {
    Poco::Net::DatagramSocket receiver(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    receiver.setReceiveTimeout(Poco::Timespan(10, 0));
    const std::string text = UdpJsonMessage("aimainrestart", 1102, Object()).ToString();

    const int sent = UDPSender(Poco::Net::SocketAddress("127.0.0.1", receiver.address().port())).Send(text);

    EXPECT_EQ(sent, static_cast<int>(text.size()));
    char buffer[256];
    const int got = receiver.receiveBytes(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), text);
}

TEST(UDPSender, TheReceiverFindsTheSendingSocketOfThisUser) {
    // The same-user check of the local channels looks the sending socket up
    // after the datagram came: the sender must still hold it.
    Poco::Net::DatagramSocket receiver(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    receiver.setReceiveTimeout(Poco::Timespan(10, 0));
    for (int i = 0; i < 3; ++i) {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", receiver.address().port())).Send("x");
        char buffer[16];
        Poco::Net::SocketAddress from;
        ASSERT_EQ(receiver.receiveFrom(buffer, sizeof buffer, from), 1);
        EXPECT_EQ(platform::UdpSenderCheck::ownerOf(from.addr(), from.length()), platform::SenderOwner::ThisUser);
    }
}

}  // namespace
