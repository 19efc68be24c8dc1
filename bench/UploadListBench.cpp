// The upload list under the upload tool's progress reports: 200
// "updateprocess" reports a second for 60 s (LUMO_BENCH_SECONDS shortens
// it) spread over 20 rows, taken by the list's command group as the UDP
// receive thread takes them and handled by the list on the UI thread.
// Counters: the UI thread's handling of one report (ui_p50_us, ui_p99_us),
// the receive thread's cost of one report (udp_p99_us) beside the same
// datagrams under a word no branch takes (unknown_p99_us), the reports
// the list was behind at the end (backlog), and whether every row shows
// its last report (consistent = 1).
//
//   build/bench/upload_list_bench
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/JsonFile.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/MessageQueue.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/UploadListCommands.h"
#include "service/messaging/UdpActionNames.h"
#include "service/windows/TransListUIWnd.h"
#include "tests/support/TempRoot.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 20;
constexpr int kPerSecond = 200;

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

UDPEventArgs Datagram(const std::string& word, const std::string& data) {
    return UDPEventArgs(word, 1103, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

std::string Report(int row, int percent) {
    return R"({"weikeid":"w","weikePath":"/lessons/)" + std::to_string(row) +
           R"(","weikeName":"w","transStatus":2,"secLeft":100,"totalrate":)" + std::to_string(percent) +
           R"(,"curchunk":3,"curRate":)" + std::to_string(percent) + R"(,"totalChunk":10,"transspeed":1536})";
}

void BM_UpdateProcessFlood(benchmark::State& state) {
    lumo::test::TempRoot root("lumo-bench");
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    platform::ui::SkinFiles::setInstanceFolder(exe.parent_path().parent_path() / "bin");
    UploadToolPort = 9;
    const char* seconds = std::getenv("LUMO_BENCH_SECONDS");
    const int runSeconds = seconds != nullptr ? std::max(1, std::atoi(seconds)) : 60;

    platform::Window owner;
    owner.create("Velmaro", "Lumora");
    TransListUIWnd& list = TransListUIWnd::GetInstance();
    list.CreateWnd(owner.handle(), 96);
    list.SetUserId("u1");
    SessionState session{StartupParams()};
    UploadListCommands commands(session, list);
    std::string tasks;
    for (int row = 0; row < kRows; ++row) {
        tasks += (row ? "," : "") + std::string(R"({"weikePath":"/lessons/)") + std::to_string(row) +
                 R"(","weikeid":"w","weikeName":"w","istextU":1,"isaudioU":1,"curvideo":0,"totalChunks":10,)"
                 R"("textS":1,"audioS":1,"videoS":1000,"TaskState":1,"uploadSize":0,"totalSize":1002})";
    }
    commands.OnInitUploadList(
        Datagram("inituploadlist", R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":[)" + tasks + "]}"));

    for (auto _ : state) {
        std::vector<double> ui, udp, unknown;
        std::vector<int> last(kRows, 0);
        std::atomic<bool> done{false};
        std::thread feeder([&] {
            const auto start = Clock::now();
            const int total = runSeconds * kPerSecond;
            for (int i = 0; i < total; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kPerSecond));
                const int row = i % kRows;
                const int percent = (i / kRows) % 100;
                const std::string data = Report(row, percent);
                auto t0 = Clock::now();
                commands.OnUpdateProcess(Datagram("updateprocess", data));
                auto t1 = Clock::now();
                udp.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                // The same datagram under a word that no branch takes: only
                // the receive loop's event argument is made.
                t0 = Clock::now();
                benchmark::DoNotOptimize(Datagram("nosuchword", data).GetCommand());
                t1 = Clock::now();
                unknown.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                last[static_cast<std::size_t>(row)] = percent;
            }
            done = true;
        });
        auto& queue = platform::MessageQueue::current();
        platform::Message message;
        int backlog = 0;  // reports still queued when the feeder was through
        for (;;) {
            const bool feederDone = done;
            if (!queue.peekMessage(message)) {
                if (feederDone) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const auto t0 = Clock::now();
            queue.dispatch(message);
            if (message.id == TransListUIWnd::kProgress) {
                ui.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (feederDone) ++backlog;
            }
        }
        feeder.join();
        Json::Value dump;
        std::string errors;
        platform::ParseJson(list.dumpState(), dump, errors);
        bool consistent = true;
        int rows = 0;
        std::vector<const Json::Value*> pending{&dump["root"]};
        while (!pending.empty()) {
            const Json::Value* control = pending.back();
            pending.pop_back();
            if ((*control)["name"].asString() == "uploadlist") {
                for (const auto& row : (*control)["children"]) {
                    ++rows;
                    const std::string path = row["children"][16]["attributes"]["userdata"].asString();
                    const int index = std::atoi(path.substr(path.rfind('/') + 1).c_str());
                    const int expected = static_cast<int>(3 * 55.0 / 10 + 45 + last[index] * 11.0 / 10 / 20);
                    if (std::atoi(row["children"][1]["attributes"]["value"].asString().c_str()) != expected) {
                        consistent = false;
                    }
                }
            }
            for (const auto& child : (*control)["children"]) pending.push_back(&child);
        }
        state.counters["reports"] = static_cast<double>(udp.size());
        state.counters["ui_p50_us"] = Percentile(ui, 0.5);
        state.counters["ui_p99_us"] = Percentile(ui, 0.99);
        state.counters["udp_p99_us"] = Percentile(udp, 0.99);
        state.counters["unknown_p99_us"] = Percentile(unknown, 0.99);
        state.counters["backlog"] = backlog;
        state.counters["consistent"] = consistent && rows == kRows ? 1 : 0;
    }
    list.DestroyWnd();
    owner.destroy();
}
BENCHMARK(BM_UpdateProcessFlood)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
