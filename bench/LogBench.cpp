// Lines per second through the whole line path of the logging library (level
// call, formatting, prefixes, the named lock, size check, write to the file)
// beside spdlog's basic file sink writing the same text, buffered and flushed
// after every line, from 1 and 8 threads; a statement (LogLine through the
// programs' handler to the module logger) that is written, beside spdlog
// flushing every line; and a statement of a level the log leaves out, beside
// spdlog's filtered line. Ends with ours, the peer and the ratio per pair.
//
//   build/bench/log_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/RatioReport.h"
#include "common/log/Log.h"
#include "tests/support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
const std::string kText = "接收命令: 42 startrecorder {\"data\":{\"mode\":1},\"id\":7}";
const std::string kPeer = "192.168.1.20:50112";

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

// The module logger as a program opens it (errors, warnings and information)
// with the library's handler, which flushes after each information line.
void OpenModuleLog() {
    Log_Cfg_T cfg((g_folder / "module" / "module.log").c_str(), "Module Bench Log", 0);
    cfg.set_level(15);
    log_open_cfg(&cfg);
    LogSink::SetNarrowHandler(log_stream_write);
}

spdlog::logger& Spd(bool flushEachLine) {
    auto make = [](const char* name, bool flush) {
        auto logger = spdlog::basic_logger_mt(name, (g_folder / "spdlog" / (std::string(name) + ".log")).string());
        logger->set_pattern("[%y/%m/%d-%H:%M:%S %e][%L][Px%P][Tx%t] %v");
        logger->set_level(spdlog::level::info);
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

void BM_LumoStatementWritten(benchmark::State& state) {
    for (auto _ : state) {
        LogLine(LogSink::Instance(), 8).GetStream() << "send to " << kPeer << " message:" << kText << std::endl;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LumoStatementFilteredOut(benchmark::State& state) {
    for (auto _ : state) {
        LogLine(LogSink::Instance(), 16).GetStream() << "send to " << kPeer << " message:" << kText << std::endl;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SpdlogFilteredOut(benchmark::State& state) {
    spdlog::logger& log = Spd(true);
    for (auto _ : state) {
        log.debug("send to {} message:{}", kPeer, kText);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LumoLogInfo)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogBasicFileSink)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogBasicFileSinkFlushEachLine)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LumoStatementWritten)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LumoStatementFilteredOut)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogFilteredOut)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-log-bench");
    g_folder = root.path();
    OpenModuleLog();
    std::vector<lumo::bench::RatioPair> pairs;
    for (const char* threads : {"threads:1", "threads:8"}) {
        const std::string suffix = std::string("/real_time/") + threads;
        pairs.push_back(
            {"BM_LumoLogInfo" + suffix, "BM_SpdlogBasicFileSinkFlushEachLine" + suffix, "items_per_second"});
        pairs.push_back({"BM_LumoLogInfo" + suffix, "BM_SpdlogBasicFileSink" + suffix, "items_per_second"});
        pairs.push_back(
            {"BM_LumoStatementWritten" + suffix, "BM_SpdlogBasicFileSinkFlushEachLine" + suffix, "items_per_second"});
        pairs.push_back({"BM_LumoStatementFilteredOut" + suffix, "BM_SpdlogFilteredOut" + suffix, "items_per_second"});
    }
    const int rc = lumo::bench::RunWithRatios(argc, argv, pairs);
    spdlog::shutdown();
    Lumo().close();
    log_close();
    return rc;
}
