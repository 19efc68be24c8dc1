// A program the guard watches: it joins the guard (GUARDPORT) as guarded,
// sends "aliveresponse" a number of times 100 ms apart, then falls silent
// and ends a second later. Each start appends a line to "<program>.starts"
// beside it, so a test counts the guard's restarts. It joins under its
// file name with ".exe" and its folder, as the guard restarts it from them.
//
// Environment: GUARDED_PEER_BEATS beats of the first start (2),
// GUARDED_PEER_RESTART_BEATS beats of a restarted one (0: it neither joins
// nor beats, it only counts its start),
// GUARDED_PEER_GUARDED "0" joins unguarded, GUARDED_PEER_QUIT "1" sends
// "quit" after the beats.
#include <Poco/Net/DatagramSocket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Registry.h"

namespace {

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

}  // namespace

int main() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path starts = self.string() + ".starts";
    const bool restarted = std::filesystem::exists(starts);
    std::ofstream(starts, std::ios::app) << ::getpid() << '\n';

    const int beats = restarted ? EnvInt("GUARDED_PEER_RESTART_BEATS", 0) : EnvInt("GUARDED_PEER_BEATS", 2);
    if (restarted && beats == 0) {
        return 0;  // only counted: a restart that stays silent
    }
    const int guardPort = static_cast<int>(platform::Registry().dword("Software\\lumo", "GUARDPORT").value_or(0));
    Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const Poco::Net::SocketAddress guard("127.0.0.1", static_cast<Poco::UInt16>(guardPort));
    const std::string name = self.filename().string() + ".exe";
    const std::string port = std::to_string(socket.address().port());
    auto send = [&](const std::string& text) { socket.sendTo(text.data(), static_cast<int>(text.size()), guard); };

    send(R"({"req":"joinguard","id":1800,"data":{"processname":")" + name + R"(","processpath":")" +
         self.parent_path().string() + R"(/","processpid":)" + std::to_string(::getpid()) + R"(,"processport":)" +
         port + R"(,"isjoinguard":)" + std::to_string(EnvInt("GUARDED_PEER_GUARDED", 1)) + "}}");
    for (int i = 0; i < beats; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send(R"({"req":"aliveresponse","id":)" + std::to_string(1400 + i) + R"(,"data":{"processname":")" + name +
             R"(","processport":)" + port + "}}");
    }
    if (EnvInt("GUARDED_PEER_QUIT", 0) == 1) {
        send(R"({"req":"quit","id":1900,"data":{"processname":")" + name + R"("}})");
    }
    // The socket stays while the guard may still look up who sent the last datagram.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return 0;
}
