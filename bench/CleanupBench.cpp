// One clean-up pass over a data root of 10 000 course folders, half of
// them past the keep days, beside `find -mindepth 1 -maxdepth 1 -mtime +7`
// listing the same tree. The tree is made again, untimed, before each run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/app/ModulePath.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/paths/LocalDataCleanup.h"
#include "tests/support/TempRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFolders = 10000;
const lumo::test::TempRoot* tempRoot = nullptr;

fs::path Root() { return tempRoot->path() / "lessons"; }

void MakeTree() {
    fs::remove_all(Root());
    fs::create_directories(Root());
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < kFolders; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "2026%010d", i);
        const fs::path folder = Root() / name;
        fs::create_directories(folder);
        std::ofstream(folder / "info.json") << "{}";
        fs::last_write_time(folder, now - (i % 2 == 0 ? 10 * 24h : 2 * 24h));
    }
}

void BM_CleanupPass(benchmark::State& state) {
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        state.PauseTiming();
        MakeTree();
        state.ResumeTiming();
        FreeLocalData([](const std::string&) { return true; }, stop);
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}

void BM_FindListing(benchmark::State& state) {
    const std::string command = "find " + Root().string() + " -mindepth 1 -maxdepth 1 -mtime +7 > /dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        MakeTree();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}

BENCHMARK(BM_CleanupPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-bench");
    tempRoot = &root;
    // The service's configuration and data list live in the temp root.
    fs::create_directories(root.path() / "program");
    lumo::app::OverrideModulePath((root.path() / "program" / "Velmaro").string());
    std::ofstream(root.path() / "program" / "Velmaro.json") << R"({"UPLOAD_CONFIG":{"DataKeepDays":7}})";
    fs::create_directories(fs::path(LocalDataFilePath()).parent_path());
    SaveLocalDataPath(Root().string());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
