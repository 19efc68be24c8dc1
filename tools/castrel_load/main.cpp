// castrel_load: Castrel's classroom server under load on loopback, its log
// open as Castrel opens it (level mask 7, info lines filtered; what the
// handler echoes goes to /dev/null). For each number of clients and of io
// threads:
//   - "join" requests per second and their latency, each client asking
//     again when answered, beside the same load on a plain Boost.Asio
//     JSON-line server (LinePeer) with as many threads, and the ratio;
//   - the same with `--non-readers` of the clients asking for every caption
//     and never reading: the readers' p99 against the run without them, the
//     process's peak memory, and whether the server cut them off;
//   - how late the notices of a caption fan-out reach the clients while one
//     client never reads (its socket holds 4 KiB, and a paced fill of large
//     notices first stops it up).
// Every phase is bounded by a count and a duration.
//
//     castrel_load [--clients 100,1000] [--threads 2,8] [--seconds 5] [--requests 2000000]
//                  [--non-readers 10] [--captions 200] [--fill-bytes 262144] [--notices 300]
//                  [--notice-bytes 200] [--notice-gap-us 1000]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "broadcast/ClassroomServer.h"
#include "broadcast/CourseRecord.h"
#include "common/app/NarrowLogHandler.h"
#include "common/log/Log.h"
#include "platform/WorkerThreads.h"
#include "tools/castrel_load/LinePeer.h"
#include "tools/castrel_load/LoadClient.h"

namespace asio = boost::asio;
using castrel_load::Clock;
using castrel_load::LoadClient;

namespace {

constexpr std::size_t kFillNoticeBytes = 64 * 1024;
constexpr auto kFillGap = std::chrono::milliseconds(20);
constexpr int kNonReaderBuffer = 4096;

struct Options {
    std::vector<int> clients{100, 1000};
    std::vector<int> threads{2, 8};
    int seconds = 5;
    std::size_t requests = 2000000;
    int nonReaders = 10;
    int captions = 200;
    std::size_t fillBytes = 256 * 1024;
    std::size_t notices = 300;
    std::size_t noticeBytes = 200;
    int noticeGapUs = 1000;
};

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        numbers.push_back(std::stoi(part));
    }
    return numbers;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    const std::map<std::string, std::function<void(const std::string&)>> setters{
        {"--clients", [&](const std::string& v) { options.clients = Numbers(v); }},
        {"--threads", [&](const std::string& v) { options.threads = Numbers(v); }},
        {"--seconds", [&](const std::string& v) { options.seconds = std::stoi(v); }},
        {"--requests", [&](const std::string& v) { options.requests = std::stoul(v); }},
        {"--non-readers", [&](const std::string& v) { options.nonReaders = std::stoi(v); }},
        {"--captions", [&](const std::string& v) { options.captions = std::stoi(v); }},
        {"--fill-bytes", [&](const std::string& v) { options.fillBytes = std::stoul(v); }},
        {"--notices", [&](const std::string& v) { options.notices = std::stoul(v); }},
        {"--notice-bytes", [&](const std::string& v) { options.noticeBytes = std::stoul(v); }},
        {"--notice-gap-us", [&](const std::string& v) { options.noticeGapUs = std::stoi(v); }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto setter = setters.find(name);
        if (setter == setters.end() || i + 1 == argc) {
            throw std::invalid_argument("unknown option or no value: " + name);
        }
        setter->second(argv[++i]);
    }
    return options;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// The resident memory of this process, in MB.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The client side of one phase: its own io_context on a few threads.
class ClientSide {
public:
    explicit ClientSide(int threads) : _work(_io.get_executor()) {
        for (int i = 0; i < threads; ++i) {
            _threads.Start([this] { _io.run(); });
        }
    }
    ~ClientSide() { finish(); }

    std::shared_ptr<LoadClient> connect(const asio::ip::tcp::endpoint& server, int receiveBuffer = 0) {
        return std::make_shared<LoadClient>(_io, server, receiveBuffer);
    }
    // Stops the threads; what the clients gathered may be read after.
    void finish() {
        _io.stop();
        _threads.Stop();
    }

private:
    asio::io_context _io;
    asio::executor_work_guard<asio::io_context::executor_type> _work;
    platform::WorkerThreads _threads;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct RequestRun {
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
    double peakMb = 0;
    int cutOff = 0;  // non-readers the server closed
};

// `clientCount` clients on `port`, `nonReaders` of them flooding and never reading.
RequestRun Requests(const Options& options, int port, int clientCount, int nonReaders) {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
    RequestRun run;
    ClientSide side(4);
    std::vector<std::shared_ptr<LoadClient>> readers;
    std::vector<std::shared_ptr<LoadClient>> floods;
    for (int i = 0; i < clientCount; ++i) {
        (i < nonReaders ? floods : readers).push_back(side.connect(endpoint));
    }
    std::atomic<bool> stop{false};
    platform::WorkerThreads sampler;
    sampler.Start([&] {
        do {
            run.peakMb = std::max(run.peakMb, ResidentMb());
        } while (!sampler.WaitForStop(20));
    });
    for (auto& flood : floods) {
        flood->Flood(stop);
    }
    std::atomic<std::size_t> answered{0};
    const std::size_t each = std::max<std::size_t>(1, options.requests / static_cast<std::size_t>(clientCount));
    const auto started = Clock::now();
    for (auto& client : readers) {
        client->Ask(stop, each, answered);
    }
    WaitFor([&] { return answered.load() >= each * readers.size(); }, std::chrono::seconds(options.seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    run.rate = static_cast<double>(answered.load()) / elapsed;
    stop = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last replies
    sampler.Stop();
    side.finish();
    std::vector<double> latencies;
    for (auto& client : readers) {
        latencies.insert(latencies.end(), client->latencies().begin(), client->latencies().end());
    }
    for (auto& flood : floods) {
        run.cutOff += flood->cutOff() ? 1 : 0;
    }
    run.p50 = Percentile(latencies, 0.5);
    run.p99 = Percentile(latencies, 0.99);
    return run;
}

struct NoticeRun {
    std::size_t received = 0;
    double p50 = 0;
    double p99 = 0;
    bool stalledDropped = false;
};

NoticeRun Notices(const Options& options, CourseRecord& record, ClassroomServer& server, int clientCount) {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                           static_cast<unsigned short>(server.port()));
    record.Logout();
    NoticeRun run;
    ClientSide side(4);
    std::vector<std::shared_ptr<LoadClient>> listeners;
    const auto stalled = side.connect(endpoint, kNonReaderBuffer);
    for (int i = 1; i < clientCount; ++i) {
        listeners.push_back(side.connect(endpoint));
    }
    WaitFor([&] { return server.clientCount() == static_cast<std::size_t>(clientCount); }, std::chrono::seconds(10));
    const std::size_t fill = (options.fillBytes + kFillNoticeBytes - 1) / kFillNoticeBytes;
    castrel_load::NoticeClock clock(fill + options.notices, fill);
    std::atomic<std::size_t> arrived{0};
    for (auto& listener : listeners) {
        listener->Listen(clock, arrived);
    }
    const auto send = [&](std::size_t index, const std::string& caption) {
        clock.sent[index] = Clock::now().time_since_epoch().count();
        record.AddCaption(caption, static_cast<int>(index));
    };
    const std::string filler(kFillNoticeBytes, 'f');
    for (std::size_t i = 0; i < fill; ++i) {
        send(i, filler);
        std::this_thread::sleep_for(kFillGap);
    }
    WaitFor([&] { return arrived.load() >= fill * listeners.size(); }, std::chrono::seconds(options.seconds));
    const std::string caption(options.noticeBytes, 'n');
    for (std::size_t i = fill; i < fill + options.notices; ++i) {
        send(i, caption);
        std::this_thread::sleep_for(std::chrono::microseconds(options.noticeGapUs));
    }
    WaitFor([&] { return arrived.load() >= (fill + options.notices) * listeners.size(); },
            std::chrono::seconds(options.seconds));
    run.stalledDropped = server.clientCount() < static_cast<std::size_t>(clientCount);
    side.finish();
    std::vector<double> latencies;
    for (auto& listener : listeners) {
        latencies.insert(latencies.end(), listener->latencies().begin(), listener->latencies().end());
    }
    run.received = latencies.size();
    run.p50 = Percentile(latencies, 0.5);
    run.p99 = Percentile(latencies, 0.99);
    return run;
}

void RunOne(const Options& options, int clientCount, int ioThreads, FILE* out) {
    CourseRecord record;
    // No client of a run stays silent long enough for the server to close it.
    ClassroomServer server(record, ioThreads, std::chrono::minutes(10));
    record.SetNoticeSender([&server](const std::string& text) { server.SendToAllClients(text); });
    if (!server.Start("127.0.0.1", 0)) {
        throw std::runtime_error("the server does not listen");
    }
    record.Login("t042", "三年级二班", "数学", "小学");
    record.SetRecordStatus(kRecordRecording);
    record.AddCaption("one", 10);
    record.AddCaption("two", 20);

    const RequestRun ours = Requests(options, server.port(), clientCount, 0);
    WaitFor([&] { return server.clientCount() == 0; }, std::chrono::seconds(10));
    RequestRun peer;
    {
        Json::Value data = record.Read([](const CourseRecord::Fields& course) { return CourseObject(course); });
        data["index"] = 2;
        const castrel_load::LinePeer line(ioThreads, data);
        peer = Requests(options, line.port(), clientCount, 0);
    }
    for (int i = 0; i < options.captions; ++i) {
        record.AddCaption(std::string(100, 'c'), i);
    }
    const RequestRun hostile = Requests(options, server.port(), clientCount, options.nonReaders);
    WaitFor([&] { return server.clientCount() == 0; }, std::chrono::seconds(10));
    const NoticeRun notices = Notices(options, record, server, clientCount);
    server.Stop();

    std::fprintf(out,
                 "%7d %7d | %10.0f %7.3f %7.3f | %10.0f %7.3f %7.3f | %5.2f | %7.3f %5.2f %7.1f %4d/%-4d | "
                 "%8zu/%-8zu %7.3f %7.3f %s\n",
                 clientCount, ioThreads, ours.rate, ours.p50, ours.p99, peer.rate, peer.p50, peer.p99,
                 ours.rate / peer.rate, hostile.p99, hostile.p99 / ours.p99, hostile.peakMb, hostile.cutOff,
                 options.nonReaders, notices.received, options.notices * static_cast<std::size_t>(clientCount - 1),
                 notices.p50, notices.p99, notices.stalledDropped ? "dropped" : "kept");
    std::fflush(out);
}

// Opens the log as Castrel does, in a folder of its own; the handler's echo
// goes to /dev/null. Returns the stream the results go to (the standard
// output as it was).
FILE* LogAsCastrel() {
    std::string folder = (std::filesystem::temp_directory_path() / "castrel_loadXXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("no folder for the log");
    }
    const std::string file = folder + "/Castrel.log";
    Log_Cfg_T cfg(file.c_str(), "Marlune Logging File!", 0);
    log_open_cfg(&cfg);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandler);
    std::fflush(stdout);
    FILE* results = ::fdopen(::dup(STDOUT_FILENO), "w");
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    std::fprintf(results, "log: %s\n", file.c_str());
    return results;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        // Each client is two descriptors here: allow what the system allows.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        FILE* out = LogAsCastrel();
        std::fprintf(out, "%7s %7s | %-26s | %-26s | %5s | %-33s | %s\n", "", "", "Castrel: join", "Asio line server",
                     "ratio", "with non-readers", "notices, one client stalled");
        std::fprintf(out, "%7s %7s | %10s %7s %7s | %10s %7s %7s | %5s | %7s %5s %7s %9s | %17s %7s %7s %s\n",
                     "clients", "threads", "requests/s", "p50 ms", "p99 ms", "requests/s", "p50 ms", "p99 ms", "",
                     "p99 ms", "x p99", "peak MB", "cut off", "received", "p50 ms", "p99 ms", "stalled");
        for (const int clients : options.clients) {
            for (const int threads : options.threads) {
                RunOne(options, clients, threads, out);
            }
        }
        log_flush_close();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "castrel_load: " << e.what() << std::endl;
        return 1;
    }
}
