// How evenly the floating toolbar's panel unfolds: the idle panel's expand
// animation runs on a 2 ms window timer of the service's UI loop, 30 moving
// ticks at 192 dpi; the toolbar's dump keeps each tick's time stamp. The
// error of each period against 2 ms (p50, p99 over all periods of 20
// unfoldings), beside a timerfd at 2 ms read by a plain loop in the same
// run. Velmaro and a private X server run in a temp folder of their own.
#include <benchmark/benchmark.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ToolbarService.h"
#include "platform/UniqueFd.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"

using lumo::bench::Percentile;
using lumo::bench::WaitFor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr double kPeriodUs = 2000;
constexpr int kTicks = 30;

platform::WindowHandle g_toolbar = 0;

Json::Value Dump() {
    std::string text;
    if (platform::Window::dumpOf(g_toolbar, text) != platform::SendStatus::Ok) return Json::Value();
    return lumo::test::ParseDump(text);
}

bool Click(const std::string& control) {
    bool clicked = false;
    return platform::Window::clickOn(g_toolbar, control, clicked) == platform::SendStatus::Ok && clicked;
}

// |period - 2 ms| of each step between consecutive stamps, in microseconds.
void AddErrors(const std::vector<double>& stampsUs, std::vector<double>& errors) {
    for (std::size_t i = 1; i < stampsUs.size(); ++i)
        errors.push_back(std::abs(stampsUs[i] - stampsUs[i - 1] - kPeriodUs));
}

void Report(benchmark::State& state, const std::vector<double>& errors, int ticksSeen) {
    state.counters["err_p50_us"] = Percentile(errors, 0.5);
    state.counters["err_p99_us"] = Percentile(errors, 0.99);
    state.counters["periods"] = static_cast<double>(errors.size());
    state.counters["ticks_last"] = ticksSeen;
}

void BM_ToolbarExpandAnimation(benchmark::State& state) {
    std::vector<double> errors;
    int ticks = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(350ms);  // past the toolbar's click gap
        const auto started = Clock::now();
        if (!Click("uisingle")) {
            state.SkipWithError("the ball could not be clicked");
            break;
        }
        // A dump takes the service's UI thread for a millisecond or two: asked
        // for often, it would hold back the very ticks measured. The ticks'
        // own stamps give the unfold's end.
        Json::Value dump;
        lumo::test::WaitUntil([&] { return !(dump = Dump())["floatbar"]["animating"].asBool(); }, 5s, 50ms);
        std::vector<double> stamps;
        for (const Json::Value& stamp : dump["floatbar"]["animationTicks"]) stamps.push_back(stamp.asDouble());
        ticks = static_cast<int>(stamps.size());
        const double startedUs = std::chrono::duration<double, std::micro>(started.time_since_epoch()).count();
        state.SetIterationTime(stamps.empty() ? 0 : (stamps.back() - startedUs) / 1e6);
        AddErrors(stamps, errors);
        std::this_thread::sleep_for(350ms);
        Click("login_exp");
        WaitFor([&] { return Dump()["window"]["height"].asInt() == 120; }, 5s);
    }
    Report(state, errors, ticks);
}
BENCHMARK(BM_ToolbarExpandAnimation)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TimerFdLoop(benchmark::State& state) {
    std::vector<double> errors;
    platform::UniqueFd timer(timerfd_create(CLOCK_MONOTONIC, 0));
    itimerspec period{};
    period.it_interval.tv_nsec = 2'000'000;
    period.it_value.tv_nsec = 2'000'000;
    for (auto _ : state) {
        const auto started = Clock::now();
        timerfd_settime(timer.get(), 0, &period, nullptr);
        std::vector<double> stamps;
        while (static_cast<int>(stamps.size()) < kTicks) {
            std::uint64_t expirations = 0;
            if (read(timer.get(), &expirations, sizeof expirations) != sizeof expirations) break;
            stamps.push_back(std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count());
        }
        itimerspec off{};
        timerfd_settime(timer.get(), 0, &off, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        AddErrors(stamps, errors);
    }
    Report(state, errors, kTicks);
}
BENCHMARK(BM_TimerFdLoop)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    lumo::bench::ToolbarService service(192);
    if (!service.Start(1)) return 1;
    g_toolbar = service.toolbar();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
