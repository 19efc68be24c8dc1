// The service's local UDP channel: datagrams per second through the receive
// loop (same-user check, parse, event) and the dispatcher's frame for an
// unknown word, and the round trip of a request answered from the
// dispatcher's thread the way the answering branches do (data parsed,
// UdpJsonResponse to the sender through a UDPSender), each beside a plain
// UDP loop on loopback in the same run, and the cost of the same-user check
// alone; and a mix of the web page's newer commands sent at 2,000 a second
// without waiting, with the datagrams lost. Latency percentiles come out as
// the counters p50_us and p99_us; the run ends with ours, the plain loop's
// and the ratio of each.
//
//   build/bench/udp_channel_bench [--benchmark_min_time=2]
#include <Poco/Delegate.h>
#include <Poco/Net/DatagramSocket.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/RatioReport.h"
#include "common/runtime/UDPSender.h"
#include "platform/UdpSenderCheck.h"
#include "service/events/EventHub.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/mainframe/UdpJsonResponse.h"
#include "service/messaging/LocalUdpServer.h"
#include "tests/support/TempRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two requests taken in turn: a repeat of the last one handled would be
// taken for a duplicate and dropped.
const std::string kUnknown[2] = {R"({"req":"nosuchword","id":7,"data":{"mode":1,"path":"/tmp/a"}})",
                                 R"({"req":"nosuchword","id":8,"data":{"mode":1,"path":"/tmp/a"}})"};
constexpr int kWindow = 32;  // datagrams in flight, so that none is dropped

int FreePort() {
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    return probe.address().port();
}

// Counts the requests and, when asked, answers each one as a branch does.
struct Counter {
    std::atomic<long> handled{0};
    bool answer = false;

    void On(const void*, UDPEventArgs& args) {
        if (answer) {
            UDPSender(args.GetSender()).Send(UdpJsonResponse(200, args.GetId(), args.GetDataObject()).ToString());
        }
        handled.fetch_add(1, std::memory_order_release);
    }
};

// The service's receiving side: the server, the main window's dispatcher
// (its object, without a window) and the counter after it.
struct Service {
    Service() : server(FreePort()), window(StartupParams()) {
        EventHub::Instance()->UdpEvent() += Poco::delegate(&window, &MainFrameUIWnd::OnUDPEvent);
        EventHub::Instance()->UdpEvent() += Poco::delegate(&counter, &Counter::On);
        server.Start();
        address = Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(server.GetPort()));
        Poco::Net::DatagramSocket client(Poco::Net::SocketAddress("127.0.0.1", 0), false);
        while (counter.handled.load() == 0) {
            client.sendTo(kUnknown[0].data(), static_cast<int>(kUnknown[0].size()), address);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Service() {
        EventHub::Instance()->UdpEvent() -= Poco::delegate(&counter, &Counter::On);
        EventHub::Instance()->UdpEvent() -= Poco::delegate(&window, &MainFrameUIWnd::OnUDPEvent);
    }

    Counter counter;
    LocalUdpServer server;
    MainFrameUIWnd window;
    Poco::Net::SocketAddress address;
};

// A plain loop on a socket: counts what it receives, or echoes it.
class PlainLoop {
public:
    explicit PlainLoop(bool echo) : _socket(Poco::Net::SocketAddress("127.0.0.1", 0), false) {
        _socket.setReceiveTimeout(Poco::Timespan(0, 100000));
        _thread = std::thread([this, echo] {
            char buffer[65536];
            while (!_stop) {
                Poco::Net::SocketAddress from;
                int n = 0;
                try {
                    n = _socket.receiveFrom(buffer, sizeof buffer, from);
                } catch (const Poco::TimeoutException&) {
                    continue;
                }
                if (echo) _socket.sendTo(buffer, n, from);
                handled.fetch_add(1, std::memory_order_release);
            }
        });
    }
    ~PlainLoop() {
        _stop = true;
        _thread.join();
    }
    Poco::Net::SocketAddress address() const { return _socket.address(); }

    std::atomic<long> handled{0};

private:
    Poco::Net::DatagramSocket _socket;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

void Throughput(benchmark::State& state, std::atomic<long>& handled, const Poco::Net::SocketAddress& target) {
    Poco::Net::DatagramSocket client(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const long start = handled.load();
    long sent = 0;
    for (auto _ : state) {
        while (sent - (handled.load(std::memory_order_acquire) - start) >= kWindow) {
        }
        const std::string& text = kUnknown[sent & 1];
        client.sendTo(text.data(), static_cast<int>(text.size()), target);
        ++sent;
    }
    while (handled.load(std::memory_order_acquire) - start < sent) {
    }
    state.SetItemsProcessed(sent);
}

void RoundTrips(benchmark::State& state, const Poco::Net::SocketAddress& target) {
    Poco::Net::DatagramSocket client(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    char buffer[4096];
    std::vector<double> micros;
    for (auto _ : state) {
        const std::string& text = kUnknown[micros.size() & 1];
        const auto sent = Clock::now();
        client.sendTo(text.data(), static_cast<int>(text.size()), target);
        Poco::Net::SocketAddress from;
        client.receiveFrom(buffer, sizeof buffer, from);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

void BM_ServiceReceiveParseDispatch(benchmark::State& state) {
    Service service;
    Throughput(state, service.counter.handled, service.address);
}
BENCHMARK(BM_ServiceReceiveParseDispatch)->UseRealTime();

void BM_PlainUdpReceive(benchmark::State& state) {
    PlainLoop loop(false);
    Throughput(state, loop.handled, loop.address());
}
BENCHMARK(BM_PlainUdpReceive)->UseRealTime();

void BM_ServiceRoundTripAnswered(benchmark::State& state) {
    Service service;
    service.counter.answer = true;
    RoundTrips(state, service.address);
}
BENCHMARK(BM_ServiceRoundTripAnswered)->UseRealTime();

void BM_PlainUdpEchoRoundTrip(benchmark::State& state) {
    PlainLoop loop(true);
    RoundTrips(state, loop.address());
}
BENCHMARK(BM_PlainUdpEchoRoundTrip)->UseRealTime();

// The web page's newer commands sent at 2,000 datagrams a second without
// waiting for the service, as a busy page does: "lost" counts the datagrams
// that were never handled (the kernel drops what the receive loop does not
// read in time).
void BM_ServiceCommandMixAt2000PerSecond(benchmark::State& state) {
    Service service;
    const std::string mix[] = {
        R"(cursorEffect","data":{"mousePoint":{"isShow":1,"mouseSize":"24x"},"clickEffect":{"isShow":1}}})",
        R"(pptTop","data":{"bTop":1}})",
        R"(CameStatus","data":{"type":1}})",
        R"(supportPage","data":{"m_volumeAction":1}})",
    };
    constexpr long kCount = 10000;
    constexpr auto kSpacing = std::chrono::microseconds(500);
    Poco::Net::DatagramSocket client(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    long lost = 0;
    for (auto _ : state) {
        const long start = service.counter.handled.load();
        auto next = Clock::now();
        for (long i = 0; i < kCount; ++i) {
            const std::string text = R"({"id":)" + std::to_string(i) + R"(,"req":")" + mix[i % 4];
            client.sendTo(text.data(), static_cast<int>(text.size()), service.address);
            next += kSpacing;
            std::this_thread::sleep_until(next);
        }
        // Settled: nothing more handled for a second.
        for (long seen = -1; seen != service.counter.handled.load();) {
            seen = service.counter.handled.load();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        lost += kCount - (service.counter.handled.load() - start);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_ServiceCommandMixAt2000PerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same-user check of one sender, which the receive loop makes for every
// datagram (one question to the kernel's socket diagnostics).
void BM_SameUserCheck(benchmark::State& state) {
    Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const Poco::Net::SocketAddress address = sender.address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::UdpSenderCheck::ownerOf(address.addr(), address.length()));
    }
}
BENCHMARK(BM_SameUserCheck);

}  // namespace

int main(int argc, char** argv) {
    // The main window's object writes its data folder and registry: keep
    // them in a folder of the run's own.
    const lumo::test::TempRoot root("lumo-udp-bench");
    std::filesystem::create_directories(root.path() / "data" / "lumo");

    return lumo::bench::RunWithRatios(
        argc, argv,
        {{"BM_ServiceReceiveParseDispatch/real_time", "BM_PlainUdpReceive/real_time", "items_per_second"},
         {"BM_ServiceRoundTripAnswered/real_time", "BM_PlainUdpEchoRoundTrip/real_time", "p50_us"},
         {"BM_ServiceRoundTripAnswered/real_time", "BM_PlainUdpEchoRoundTrip/real_time", "p99_us"}});
}
