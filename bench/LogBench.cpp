// Lines per second through the whole line path of the logging library (level
// call, formatting, prefixes, the named lock, size check, write to the file)
// beside spdlog's basic file sink writing the same text, from 1 and 8 threads.
//
//   build/bench/log_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/log/Log_Impl_T.h"
#include "tests/support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
const std::string kText = "接收命令: 42 startrecorder {\"data\":{\"mode\":1},\"id\":7}";

Log_Impl_T& Lumo() {
    static Log_Impl_T* log = [] {
        auto* logger = new Log_Impl_T;
        Log_Cfg_T cfg((g_folder / "lumo" / "bench.log").c_str(), "Bench Log", 0);
        cfg.set_level(63);
        logger->open(&cfg, nullptr, 0);
        return logger;
    }();
    return *log;
}

spdlog::logger& Spd(bool flushEachLine) {
    auto make = [](const char* name, bool flush) {
        auto logger = spdlog::basic_logger_mt(name, (g_folder / "spdlog" / (std::string(name) + ".log")).string());
        logger->set_pattern("[%y/%m/%d-%H:%M:%S %e][%L][Px%P][Tx%t] %v");
        if (flush) logger->flush_on(spdlog::level::info);
        return logger;
    };
    static auto buffered = make("buffered", false);
    static auto flushed = make("flushed", true);
    return flushEachLine ? *flushed : *buffered;
}

void BM_LumoLogInfo(benchmark::State& state) {
    Log_Impl_T& log = Lumo();
    for (auto _ : state) {
        log.log_info("%s", kText.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SpdlogBasicFileSink(benchmark::State& state) {
    spdlog::logger& log = Spd(false);
    for (auto _ : state) {
        log.info("{}", kText);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SpdlogBasicFileSinkFlushEachLine(benchmark::State& state) {
    spdlog::logger& log = Spd(true);
    for (auto _ : state) {
        log.info("{}", kText);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LumoLogInfo)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogBasicFileSink)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogBasicFileSinkFlushEachLine)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-log-bench");
    g_folder = root.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    spdlog::shutdown();
    Lumo().close();
    return 0;
}
