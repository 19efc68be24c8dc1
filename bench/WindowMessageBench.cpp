// Round trips of window messages, beside a plain Unix-socket echo of the
// same frame sizes in the same run: a message sent to a window of another
// process, a message posted there and posted back, and a message posted to
// a window of another thread of this process and posted back. Each case
// measures 10 000 round trips and reports p50 and p99 in microseconds; the
// summary at the end gives each case's ratio to the echo.
//
// Run: build/bench/window_message_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Window.h"
#include "tests/support/TempRoot.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kRoundTrips = 10000;
constexpr int kWarmUp = 200;
constexpr MessageId kEcho = WM_USER + 1;    // answers lParam + 1
constexpr MessageId kBounce = WM_USER + 2;  // posts kBounced back to the window in wParam
constexpr MessageId kBounced = WM_USER + 3;
constexpr std::size_t kRequestSize = 48;  // the sizes of a window request and its answer
constexpr std::size_t kReplySize = 24;

struct Percentiles {
    double p50;
    double p99;
};
std::map<std::string, Percentiles> g_results;
std::string g_echoPath;
WindowHandle g_remote = 0;

class BenchWindow : public Window {
protected:
    LResult handleMessage(MessageId id, WParam wParam, LParam lParam) override {
        if (id == kEcho) return lParam + 1;
        if (id == kBounce) {
            // wParam is a window handle, or a thread id (no process part).
            if (OwnerOf(static_cast<WindowHandle>(wParam)) == 0) {
                MessageQueue::postToThread(static_cast<ThreadId>(wParam), kBounced, 0, lParam);
            } else {
                Window::postMessage(static_cast<WindowHandle>(wParam), kBounced, 0, lParam);
            }
            return 0;
        }
        return defaultHandling(id, wParam, lParam);
    }
};

void Record(benchmark::State& state, const std::string& name, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    const Percentiles p{micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
    g_results[name] = p;
    state.counters["p50_us"] = p.p50;
    state.counters["p99_us"] = p.p99;
}

template <class RoundTrip>
void Measure(benchmark::State& state, const std::string& name, RoundTrip roundTrip) {
    for (int i = 0; i < kWarmUp; ++i) roundTrip(i);
    std::vector<double> micros;
    micros.reserve(kRoundTrips);
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        roundTrip(i++);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Record(state, name, micros);
}

// Waits on this thread's queue for the bounced message.
void AwaitBounce(LParam expected) {
    Message m;
    while (MessageQueue::current().getMessage(m)) {
        if (m.id == kBounced && m.lParam == expected) return;
    }
}

void BM_UnixSocketEcho(benchmark::State& state) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, g_echoPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no echo server");
        return;
    }
    char request[kRequestSize] = {};
    char reply[kReplySize];
    Measure(state, "unix socket echo", [&](int) {
        (void)!write(fd, request, sizeof request);
        std::size_t got = 0;
        while (got < sizeof reply) got += static_cast<std::size_t>(read(fd, reply + got, sizeof reply - got));
    });
    close(fd);
}

void BM_CrossProcessSend(benchmark::State& state) {
    Measure(state, "cross-process send", [](int i) {
        if (Window::sendMessage(g_remote, kEcho, 0, i).result != i + 1) std::abort();
    });
}

void BM_CrossProcessPostAndPostBack(benchmark::State& state) {
    BenchWindow mine;
    mine.create("BenchBack", "bench back");
    Measure(state, "cross-process post, posted back", [&](int i) {
        Window::postMessage(g_remote, kBounce, mine.handle(), i);
        AwaitBounce(i);
    });
    mine.destroy();
}

void BM_ThreadPostAndPostBack(benchmark::State& state) {
    std::atomic<WindowHandle> target{0};
    std::atomic<ThreadId> loopThread{0};
    std::thread loop([&] {
        BenchWindow window;
        window.create("BenchLocal", "bench local");
        loopThread = MessageQueue::currentThreadId();
        target = window.handle();  // last: the bench starts on it
        MessageQueue::current().run();
        window.destroy();
    });
    while (target == 0) std::this_thread::yield();
    MessageQueue::current();
    const auto self = static_cast<WParam>(MessageQueue::currentThreadId());
    Measure(state, "in-process post through a loop, posted back", [&](int i) {
        Window::postMessage(target, kBounce, self, i);
        AwaitBounce(i);
    });
    MessageQueue::postToThread(loopThread, WM_QUIT, 0, 0);
    loop.join();
}

BENCHMARK(BM_UnixSocketEcho)->Iterations(kRoundTrips);
BENCHMARK(BM_CrossProcessSend)->Iterations(kRoundTrips);
BENCHMARK(BM_CrossProcessPostAndPostBack)->Iterations(kRoundTrips);
BENCHMARK(BM_ThreadPostAndPostBack)->Iterations(kRoundTrips);

[[noreturn]] void EchoServer(int listenFd) {
    const int fd = accept(listenFd, nullptr, nullptr);
    char request[kRequestSize];
    char reply[kReplySize] = {};
    for (;;) {
        std::size_t got = 0;
        while (got < sizeof request) {
            const ssize_t n = read(fd, request + got, sizeof request - got);
            if (n <= 0) _exit(0);
            got += static_cast<std::size_t>(n);
        }
        (void)!write(fd, reply, sizeof reply);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A private runtime folder, and both helper processes forked before any
    // thread exists.
    const lumo::test::TempRoot root("lumo-bench");

    g_echoPath = (root.path() / "echo.sock").string();
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, g_echoPath.c_str());
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 4) != 0)
        return 1;
    const pid_t echo = fork();
    if (echo == 0) EchoServer(listenFd);
    close(listenFd);

    const pid_t windowProcess = fork();
    if (windowProcess == 0) {
        BenchWindow window;
        window.create("BenchRemote", "bench remote");
        window.showModal();
        _exit(0);
    }
    for (int i = 0; i < 5000 && (g_remote = Window::findByTitle("bench remote")) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    benchmark::Initialize(&argc, argv);
    if (g_remote != 0) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    kill(echo, SIGKILL);
    kill(windowProcess, SIGKILL);
    waitpid(echo, nullptr, 0);
    waitpid(windowProcess, nullptr, 0);

    const auto echoResult = g_results.find("unix socket echo");
    if (echoResult == g_results.end()) return 1;
    std::printf("\n%-46s %10s %10s %12s %12s\n", "round trip", "p50 us", "p99 us", "p50 ratio", "p99 ratio");
    for (const auto& [name, p] : g_results) {
        std::printf("%-46s %10.1f %10.1f %12.2f %12.2f\n", name.c_str(), p.p50, p.p99, p.p50 / echoResult->second.p50,
                    p.p99 / echoResult->second.p99);
    }
    return 0;
}
