// The idle service with its toolbar shown: wake-ups per second (voluntary
// and forced context switches of all its threads) and CPU share over a
// quiet spell, per thread and in all, first under a private X server at
// 192 dpi (the toolbar painted and shown), then the same service with no
// display at all (the windows on their model alone): what the display and
// the painter add, beside the goal of at most 5 wake-ups a second and
// 0.1 % of one core. Velmaro runs from a temp folder of its own, its
// toolbar in the idle state.
//
//   build/bench/idle_service_bench [SECONDS]   (60 by default; 10 for a quick look)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "bench/ToolbarService.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGoalWakeUpsPerSecond = 5;
constexpr double kGoalCpuPercent = 0.1;

struct ThreadCounts {
    std::string name;
    long switches = 0;
    long ticks = 0;  // user and system clock ticks
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long Field(const std::string& status, const std::string& key) {
    const auto at = status.find(key + ":");
    return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + key.size() + 1, nullptr, 10);
}

// utime and stime, the 14th and 15th fields of stat, after the name in parentheses.
long Ticks(const std::string& stat) {
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

std::map<std::string, ThreadCounts> Sample(pid_t pid) {
    std::map<std::string, ThreadCounts> threads;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        const std::string status = ReadAll(task.path() / "status");
        ThreadCounts counts;
        counts.name = ReadAll(task.path() / "comm");
        if (!counts.name.empty() && counts.name.back() == '\n') counts.name.pop_back();
        counts.switches = Field(status, "voluntary_ctxt_switches") + Field(status, "nonvoluntary_ctxt_switches");
        counts.ticks = Ticks(ReadAll(task.path() / "stat"));
        threads[task.path().filename().string()] = counts;
    }
    return threads;
}

struct Figures {
    double wakeUps = 0;  // per second
    double cpu = 0;      // percent of one core
};

// Starts the service, lets its start-up settle and samples its threads over
// `seconds`; prints them per thread. Null when the service did not start.
std::optional<Figures> Measure(lumo::bench::ToolbarService& service, int seconds, const char* title) {
    if (!service.Start(1)) {
        std::fprintf(stderr, "%s\n", ReadAll(service.outputFile()).c_str());
        return std::nullopt;
    }
    const pid_t pid = service.servicePid();
    // Start-up work (skins, the guard hand-shake attempts) settles first.
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const auto before = Sample(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = Sample(pid);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));

    long switches = 0;
    long ticks = 0;
    std::printf("\n%s, %.0f s:\n%-8s %-16s %12s %10s\n", title, elapsed, "thread", "name", "wake-ups/s", "cpu %");
    for (const auto& [tid, now] : after) {
        const auto was = before.find(tid);
        const long s = now.switches - (was == before.end() ? 0 : was->second.switches);
        const long t = now.ticks - (was == before.end() ? 0 : was->second.ticks);
        switches += s;
        ticks += t;
        if (s > 0 || t > 0) {
            std::printf("%-8s %-16s %12.2f %10.3f\n", tid.c_str(), now.name.c_str(), s / elapsed,
                        100.0 * t / tick / elapsed);
        }
    }
    return Figures{switches / elapsed, 100.0 * ticks / tick / elapsed};
}

double Ratio(double ours, double peer) { return peer != 0 ? ours / peer : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    std::optional<Figures> headless;
    {
        lumo::bench::ToolbarService service(lumo::bench::ToolbarService::Headless{});
        headless = Measure(service, seconds, "toolbar on its model alone, no display");
    }
    std::optional<Figures> shown;
    {
        lumo::bench::ToolbarService service(192);
        shown = Measure(service, seconds, "toolbar shown on an X display (192 dpi)");
    }
    if (!shown) return 1;
    if (!headless) {
        // Still the figures with the display, beside the goal.
        std::printf("\nthe service without a display did not show its toolbar; beside the goal only\n");
        headless = Figures{};
    }

    std::printf("\nidle service, toolbar shown, %d s:\n", seconds);
    std::printf("%-12s %12s %12s %8s %12s %8s\n", "", "X display", "no display", "ratio", "goal", "ratio");
    std::printf("%-12s %12.2f %12.2f %8.2f %12.2f %8.2f\n", "wake-ups/s", shown->wakeUps, headless->wakeUps,
                Ratio(shown->wakeUps, headless->wakeUps), kGoalWakeUpsPerSecond,
                Ratio(shown->wakeUps, kGoalWakeUpsPerSecond));
    std::printf("%-12s %12.3f %12.3f %8.2f %12.3f %8.2f\n", "cpu %", shown->cpu, headless->cpu,
                Ratio(shown->cpu, headless->cpu), kGoalCpuPercent, Ratio(shown->cpu, kGoalCpuPercent));
    return 0;
}
