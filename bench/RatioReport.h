#pragma once

// Ours beside a peer in one run: the benchmarks run as usual (console
// output), then one line per pair gives a figure of ours, the peer's and
// ours ÷ peer's.
//
//     int main(int argc, char** argv) {
//         return lumo::bench::RunWithRatios(argc, argv, {{"BM_Ours/threads:1", "BM_Peer/threads:1",
//                                                         "items_per_second"}});
//     }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lumo::bench {

struct RatioPair {
    std::string ours;  // run name as the console shows it
    std::string peer;
    std::string figure;  // a counter: "items_per_second", "p50_us", ...
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            for (const auto& [name, counter] : run.counters) {
                _figures[run.benchmark_name()][name] = counter.value;
            }
        }
    }

    void PrintRatios(const std::vector<RatioPair>& pairs) const {
        std::printf("\n%-48s %-48s %-16s %12s %12s %7s\n", "ours", "peer", "figure", "ours", "peer", "ratio");
        for (const RatioPair& pair : pairs) {
            // A run left out by --benchmark_filter has no row.
            if (_figures.count(pair.ours) == 0 && _figures.count(pair.peer) == 0) continue;
            const double ours = Figure(pair.ours, pair.figure);
            const double peer = Figure(pair.peer, pair.figure);
            std::printf("%-48s %-48s %-16s %12.2f %12.2f %7.2f\n", pair.ours.c_str(), pair.peer.c_str(),
                        pair.figure.c_str(), ours, peer, peer != 0 ? ours / peer : 0.0);
        }
    }

private:
    double Figure(const std::string& run, const std::string& figure) const {
        const auto found = _figures.find(run);
        if (found == _figures.end()) return 0;
        const auto value = found->second.find(figure);
        return value == found->second.end() ? 0 : value->second;
    }

    std::map<std::string, std::map<std::string, double>> _figures;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}

}  // namespace lumo::bench
