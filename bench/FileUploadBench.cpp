// A 20 MB evaluation file posted as the service's file upload posts it
// (libcurl, multipart, progress reported), with the speed limit lifted,
// beside the curl program posting the same file to the same server.
// CPU is the whole process's (the client and the in-process server) plus,
// for the curl program, its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "service/core/web/CurlHttpClient.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/TempRoot.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::HttpPeer;

constexpr std::size_t kFileSize = 20u << 20;

const lumo::test::TempRoot* tempRoot = nullptr;

struct Setup {
    Setup() : file(tempRoot->path() / "evaluation.pptx") {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 16, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
        for (std::size_t written = 0; written < kFileSize; written += block.size()) out << block;
        peer.route("/fsv/files/upload", [](HttpPeer::Request& request, HttpPeer::Response& response, auto&, int) {
            request.stream().ignore(std::numeric_limits<std::streamsize>::max());
            response.setContentLength(2);
            response.send() << "{}";
        });
    }
    fs::path file;
    HttpPeer peer;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Report(benchmark::State& state, double cpu) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    state.counters["cpu_s_per_upload"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}

void ReportProgress(void*, double, double) {}

void BM_ServiceUpload(benchmark::State& state) {
    Setup& setup = Shared();
    const double before = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        CurlForm form;
        form.AddText("appKey", "k");
        form.AddText("expires", "9");
        form.AddText("token", "t");
        form.AddText("forcedDownload", "false");
        form.AddFile(setup.file.string(), "application/octet-stream");
        std::string time = "T";
        CurlRequest request;
        request.SetUrl(setup.peer.url("/fsv/files/upload"));
        request.SetForm(&form);
        request.SetUserData(&time);
        request.SetProgressFunction(&ReportProgress);
        const CurlResponse response = CurlHttpClient(0).Post(request);
        if (response.Code() != 0 || response.IsHttpError()) state.SkipWithError("upload failed");
    }
    Report(state, CpuSeconds(RUSAGE_SELF) - before);
}

void BM_CurlProgramUpload(benchmark::State& state) {
    Setup& setup = Shared();
    const std::string command =
        "curl -s -o /dev/null -F appKey=k -F expires=9 -F token=t -F forcedDownload=false -F "
        "'file=@" +
        setup.file.string() + ";type=application/octet-stream' " + setup.peer.url("/fsv/files/upload");
    const double before = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    Report(state, CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - before);
}

BENCHMARK(BM_ServiceUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CurlProgramUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-bench");
    tempRoot = &root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
