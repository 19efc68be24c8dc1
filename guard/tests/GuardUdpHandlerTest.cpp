// The guard's commands on its table, handed over as the receive loop raises
// them; what goes out is caught from the handler's send.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "guard/GuardUdpHandler.h"
#include "platform/TickCount.h"
#include "tests/support/LogCapture.h"

namespace {

class GuardUdpHandlerTest : public ::testing::Test {
protected:
    GuardUdpHandlerTest() : handler(Context()) {}

    GuardUdpHandler::Context Context() {
        GuardUdpHandler::Context context;
        context.guardPort = 56800;
        context.table = table;
        context.send = [this](int port, const std::string& text) { sent.emplace_back(port, text); };
        context.startWebClient = [this](int, int, const std::string&, const std::string&) { ++clientStarts; };
        return context;
    }

    void Raise(const std::string& req, const std::string& data, int id = 1) {
        UDPEventArgs args(req, id, data, Poco::Net::SocketAddress("127.0.0.1", 40000), GuardUdpActionNames);
        handler.OnGuardUdpEvent(nullptr, args);
    }

    ProcessRecord Stored(const std::string& name) const {
        for (const ProcessRecord& r : table->GetAll()) {
            if (r.name == name) return r;
        }
        return {};
    }

    std::shared_ptr<CacheComponent> table = std::make_shared<CacheComponent>();
    std::vector<std::pair<int, std::string>> sent;
    int clientStarts = 0;
    GuardUdpHandler handler;
};

TEST_F(GuardUdpHandlerTest, AnAliveReportWithoutItsPortStampsNothing) {
    platform::TickCount::setSource([] { return std::uint64_t{9000}; });
    Raise(
        "joinguard",
        R"({"processname":"Sendrel.exe","processpath":"/opt/lumo/","processpid":5,"processport":56500,"isjoinguard":1})");
    EXPECT_ANY_THROW(Raise("aliveresponse", R"({"processname":"Sendrel.exe"})"));
    EXPECT_EQ(Stored("Sendrel.exe").lastAlive, 0u);
    Raise("aliveresponse", R"({"processname":"Sendrel.exe","processport":56500})");
    platform::TickCount::setSource({});
    EXPECT_EQ(Stored("Sendrel.exe").lastAlive, 9000u);
    EXPECT_TRUE(Stored("Sendrel.exe").guarded);
}

TEST_F(GuardUdpHandlerTest, AQuitHoldsAcrossALaterJoinAndAnUnknownQuitIsOnlyLogged) {
    lumo::test::LogCapture log;
    Raise("quit", R"({"processname":"Sendrel.exe"})");
    EXPECT_TRUE(log.contains("接收到：Sendrel.exe退出消息,守护进程移出失败，该进程未加入守护进程！")) << log.text();
    EXPECT_TRUE(table->GetAll().empty());

    const std::string join =
        R"({"processname":"Sendrel.exe","processpath":"/opt/lumo/","processpid":5,"processport":56500,"isjoinguard":1})";
    Raise("joinguard", join);
    Raise("quit", R"({"processname":"Sendrel.exe"})");
    EXPECT_TRUE(log.contains("接收到：Sendrel.exe退出消息,成功从守护进程移出")) << log.text();
    Raise("joinguard", join);
    EXPECT_TRUE(Stored("Sendrel.exe").quitting);
    EXPECT_EQ(table->GetAll().size(), 1u);
}

TEST_F(GuardUdpHandlerTest, EveryServiceJoinStartsTheClientAndAJoinWithoutAFieldChangesNothing) {
    const std::string service =
        R"({"processname":"Velmaro.exe","processpath":"/opt/lumo/","processpid":5,"processport":56789,"isjoinguard":0})";
    Raise("joinguard", service);
    Raise("joinguard", service);
    EXPECT_EQ(clientStarts, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 56789);
    EXPECT_EQ(sent[0].second, R"({"data":{"processname":"Wardel.exe","processpid":)" + std::to_string(::getpid()) +
                                  R"(,"processport":56800},"id":1301,"req":"joinresponse"})");

    EXPECT_ANY_THROW(Raise("joinguard", R"({"processname":"duzori.exe","processpath":"/opt/lumo/","processpid":5})"));
    EXPECT_FALSE(table->Contains("duzori.exe"));
    EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
