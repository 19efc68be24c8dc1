// Throughput of the named pipe for small messages (lesson folder paths):
// many writers, one connection per message, served one after another;
// beside it, the same bytes written over one plain Unix socket in a loop.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "tests/support/TempRoot.h"

namespace {

constexpr int kWriters = 20;
constexpr int kPathsEach = 1000;
const std::string kPath = "/home/teacher/lumodata/20240305081502123";

void BM_PipeServer(benchmark::State& state) {
    platform::PipeServer server("bench.pipe");
    std::int64_t messages = 0;
    for (auto _ : state) {
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([] {
                for (int i = 0; i < kPathsEach; ++i) {
                    platform::PipeClient::send("bench.pipe", kPath, 30000);
                }
            });
        }
        for (int received = 0; received < kWriters * kPathsEach; ++received) {
            if (!server.receive(30000)) {
                state.SkipWithError("a message did not arrive");
                break;
            }
        }
        for (auto& writer : writers) {
            writer.join();
        }
        messages += kWriters * kPathsEach;
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * static_cast<std::int64_t>(kPath.size()));
}
BENCHMARK(BM_PipeServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UnixSocketWriteLoop(benchmark::State& state) {
    std::int64_t messages = 0;
    for (auto _ : state) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            state.SkipWithError("socketpair");
            break;
        }
        std::thread reader([fd = pair[1]] {
            char buffer[16384];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        });
        for (int i = 0; i < kWriters * kPathsEach; ++i) {
            if (write(pair[0], kPath.data(), kPath.size()) < 0) {
                break;
            }
        }
        close(pair[0]);
        reader.join();
        close(pair[1]);
        messages += kWriters * kPathsEach;
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * static_cast<std::int64_t>(kPath.size()));
}
BENCHMARK(BM_UnixSocketWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // A runtime folder of its own, as every test has.
    const lumo::test::TempRoot root("lumo-bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
