// 200-byte messages through a broker and back, three ways in one run:
//   Zelk:      this process's Zelkcli client -> the message-queue server
//              stand-in (the benchmark's own C++ one, bench/ZelkBenchBroker,
//              or with --broker=python the tests' tests/peers/mq_server.py,
//              which costs more than the client) -> zelk_host, which echoes
//              "ping" to "pong" and counts "flood" -> back here;
//   Gateway:   a call of this process's Portaxe, over the same client and
//              server, to the gateway module stand-in
//              (tests/peers/gateway_peer.py), which serves the module "echo"
//              itself: its receipt and its callback with the call's args ->
//              back here, the round trip ending at the callback;
//   Mosquitto: mosquitto_pub -> a local mosquitto (QoS 0, its own config on a
//              loopback port) -> mosquitto_sub | mosquitto_pub echoing "ping"
//              to "pong" -> mosquitto_sub -> back here.
// Round trips give p50/p99 in microseconds; floods give messages per second
// from publisher to subscriber; the run ends with Zelk's figures, mosquitto's
// and the ratios. Without mosquitto (and its clients) it says so and stops.
//
//   build/bench/ZelkMqBench [--broker=python] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReport.h"
#include "gateway/Portaxe.h"
#include "mqclient/zelk_client.h"
#include "tests/peers/JsonEventChild.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using lumo::test::ChildProcess;
using lumo::test::JsonEventChild;

constexpr size_t kMessageSize = 200;
constexpr int kFloodBatch = 2000;

fs::path benchDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
fs::path binDir() { return benchDir().parent_path() / "bin"; }

// The server stand-in: ours in C++ beside this benchmark, or the tests' Python one.
fs::path g_broker = benchDir() / "zelk_broker" / "qorv.wyn.mq";

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        if (end > at && ::access((folders.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A 200-byte message that starts with its sequence number.
std::string message(long sequence) {
    std::string text = std::to_string(sequence) + ":";
    text.resize(kMessageSize, 'x');
    return text;
}

long sequenceOf(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

void addPercentiles(benchmark::State& state, std::vector<double> micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The client's configuration: the peer's registry keys, errors-only logging.
std::string writeConfig(const fs::path& root) {
    const fs::path file = root / "config.xml";
    std::ofstream(file) << "<sdk><name>zelkcli</name><version>1.0.3</version></sdk>\n"
                           "<port><ini>qorv</ini></port>\n"
                           "<connector><serverName>qorv.wyn.mq.exe</serverName><serverParam>--mq</serverParam>"
                           "<serverAddr>127.0.0.1</serverAddr><serverPort>1</serverPort></connector>\n"
                           "<login><username>teacher</username><password>s3cret</password>"
                           "<clientId>bench</clientId></login>\n"
                           "<appExit><value>0</value></appExit>\n"
                           "<registry><path1>HKEY_CURRENT_USER\\Software\\qorv\\mq</path1>"
                           "<path2>HKEY_CURRENT_USER\\Software\\qorv\\mq2</path2></registry>\n"
                           "<keep_alive><value>5</value></keep_alive>\n"
                           "<log><print>2</print><report>1</report></log>\n";
    return file.string();
}

// The echoes that come back to this process's client; what else comes is
// the gateway library's, as a host hands it over.
class PongCallback : public ZELK::zelk_callback {
public:
    void onConnect(std::string&) override {
        Portaxe::onMQConnect();
        set([this] { _connected = true; });
    }
    void onSubscribe(std::string&, std::string&) override {
        set([this] { ++_subscribed; });
    }
    int onRead(const ZELK::zelk_requestMsg& message) override {
        if (message.getTopic() != "pong") {
            Portaxe::onReadMQMsg(message);
            return 0;
        }
        echoed(sequenceOf(message.getMsgBody()));
        return 0;
    }
    void echoed(long sequence) {
        set([&] { _last = sequence; });
    }

    bool waitConnected() {
        return waitFor([this] { return _connected; });
    }
    bool waitSubscribed(int count) {
        return waitFor([&] { return _subscribed >= count; });
    }
    bool waitEcho(long sequence) {
        return waitFor([&] { return _last == sequence; });
    }

private:
    template <typename Change>
    void set(Change change) {
        {
            std::lock_guard<std::mutex> guard(_lock);
            change();
        }
        _changed.notify_all();
    }
    template <typename Ready>
    bool waitFor(Ready ready) {
        std::unique_lock<std::mutex> guard(_lock);
        return _changed.wait_for(guard, std::chrono::seconds(10), ready);
    }

    std::mutex _lock;
    std::condition_variable _changed;
    bool _connected = false;
    int _subscribed = 0;
    long _last = -1;
};

// Both sides of the Zelk road.
class ZelkRoad {
public:
    explicit ZelkRoad(const fs::path& root) : _config(writeConfig(root)) {
        std::vector<std::string> server = {g_broker.string()};
        if (g_broker.parent_path() == binDir()) server.push_back("--quiet");
        _peer = std::make_unique<JsonEventChild>(server);
        const Json::Value ready = _peer->waitEvent("ready", std::chrono::seconds(30));
        require(!ready.isNull(), "server peer did not start");
        _serverPort = ready["port"].asInt();
        ChildProcess::Options quiet;
        quiet.stderrFile = (root / "zelk_host.err").string();
        _echo = std::make_unique<JsonEventChild>(
            std::vector<std::string>{(binDir() / "zelk_host").string(), "--config", _config, "--echo", "ping=pong",
                                     "--count", "flood=" + std::to_string(kFloodBatch)},
            quiet);
        require(!_echo->waitEvent("ready").isNull(), "zelk_host did not start");
        for (const char* line : {R"({"cmd":"init"})", R"({"cmd":"login"})"}) {
            _echo->send(JsonEventChild::parse(line));
        }
        require(!_echo->waitEvent("onConnect").isNull(), "zelk_host did not log in");
        _echo->send(JsonEventChild::parse(R"({"cmd":"subscribe","topic":"ping","flag":false})"));
        _echo->send(JsonEventChild::parse(R"({"cmd":"subscribe","topic":"flood","flag":false})"));
        require(!_echo->waitEvent("onSubscribe").isNull() && !_echo->waitEvent("onSubscribe").isNull(),
                "zelk_host did not subscribe");

        _client = std::make_unique<ZELK::zelk_client>(_config, &_callback);
        require(Portaxe::initSDK("bench", _client.get(), {}, nullptr) == 1, "the gateway library did not bind");
        require(_client->init() == 0 && _client->login() == 0 && _callback.waitConnected(), "client did not log in");
        require(_client->subscribe("pong", false) == 0 && _callback.waitSubscribed(1), "client did not subscribe");
    }
    ~ZelkRoad() {
        if (_client) {
            _client->logout();
            _client->fini();
        }
    }

    // One message to the echo and back; false when it did not come back.
    bool roundTrip(long sequence) {
        const ZELK::zelk_requestMsg ping(150, "ping", message(sequence), 0, 0, "0101");
        return _client->publish(ping) == 0 && _callback.waitEcho(sequence);
    }
    // One call through the gateway to "echo" and its callback back.
    bool gatewayRoundTrip(long sequence) {
        Portaxe::invokeApi(
            "echo", "ping", message(sequence),
            [this](int code, const std::string& args, void*) {
                if (code == 200) _callback.echoed(sequenceOf(args));
            },
            nullptr, 10000);
        return _callback.waitEcho(sequence);
    }
    int serverPort() const { return _serverPort; }
    // A batch to the counting host; false when it did not count it all.
    bool flood(long first) {
        for (long i = 0; i < kFloodBatch; ++i) {
            if (_client->publish(ZELK::zelk_requestMsg(150, "flood", message(first + i), 0, 0, "0101")) != 0) {
                return false;
            }
        }
        return !_echo->waitEvent("counted", std::chrono::seconds(120)).isNull();
    }

private:
    static void require(bool ok, const char* what) {
        if (!ok) {
            throw std::runtime_error(what);
        }
    }

    std::string _config;
    std::unique_ptr<JsonEventChild> _peer;
    int _serverPort = 0;
    std::unique_ptr<JsonEventChild> _echo;
    PongCallback _callback;
    std::unique_ptr<ZELK::zelk_client> _client;
};

// mosquitto_sub -t FROM | mosquitto_pub -t TO -l, as two children joined by a pipe.
class MosquittoEcho {
public:
    MosquittoEcho(int port, const std::string& from, const std::string& to) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        _sub = spawn({"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", from}, -1, fds[1]);
        _pub = spawn({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", to, "-l"}, fds[0], -1);
        close(fds[0]);
        close(fds[1]);
    }
    ~MosquittoEcho() {
        for (pid_t pid : {_sub, _pub}) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    static pid_t spawn(std::vector<std::string> args, int stdinFd, int stdoutFd) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
        }
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        }
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start " + args[0]);
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    pid_t _sub = -1;
    pid_t _pub = -1;
};

// A local mosquitto with its own configuration, its clients and the echo.
class MosquittoRoad {
public:
    explicit MosquittoRoad(const fs::path& root) : _port(freePort()) {
        const fs::path config = root / "mosquitto.conf";
        std::ofstream(config) << "listener " << _port << " 127.0.0.1\n"
                              << "allow_anonymous true\npersistence false\nlog_dest none\n";
        _broker = std::make_unique<ChildProcess>(std::vector<std::string>{"mosquitto", "-c", config.string()});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!accepts(_port)) {
            if (Clock::now() > deadline) {
                throw std::runtime_error("mosquitto did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        _echo = std::make_unique<MosquittoEcho>(_port, "ping", "pong");
        _pongs = client("mosquitto_sub", "pong", false);
        _pings = client("mosquitto_pub", "ping", true);
        _floodOut = client("mosquitto_sub", "flood", false);
        _floodIn = client("mosquitto_pub", "flood", true);
        // Every subscriber is in place once a message comes through each way.
        waitThrough(*_pings, *_pongs);
        waitThrough(*_floodIn, *_floodOut);
    }

    bool roundTrip(long sequence) {
        _pings->writeStdin(message(sequence) + "\n");
        return readSequence(*_pongs) == sequence;
    }
    bool flood(long first) {
        std::string lines;
        for (long i = 0; i < kFloodBatch; ++i) {
            lines += message(first + i) + "\n";
        }
        _floodIn->writeStdin(lines);
        long last = -1;
        for (int i = 0; i < kFloodBatch; ++i) {
            last = readSequence(*_floodOut);
        }
        return last == first + kFloodBatch - 1;
    }

private:
    std::unique_ptr<ChildProcess> client(const char* program, const char* topic, bool publishes) {
        ChildProcess::Options options;
        options.pipeStdin = publishes;
        options.pipeStdout = !publishes;
        std::vector<std::string> argv = {program, "-h", "127.0.0.1", "-p", std::to_string(_port), "-t", topic};
        if (publishes) {
            argv.push_back("-l");
        }
        return std::make_unique<ChildProcess>(argv, options);
    }
    static long readSequence(ChildProcess& subscriber) {
        std::string line;
        return subscriber.readLine(line, 10000) ? sequenceOf(line) : -2;
    }
    static void waitThrough(ChildProcess& publisher, ChildProcess& subscriber) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            publisher.writeStdin(message(-1) + "\n");
            std::string line;
            if (subscriber.readLine(line, 100)) {
                // Drain the other probes.
                while (subscriber.readLine(line, 300)) {
                }
                return;
            }
        }
        throw std::runtime_error("mosquitto clients did not connect");
    }

    int _port;
    std::unique_ptr<ChildProcess> _broker;
    std::unique_ptr<MosquittoEcho> _echo;
    std::unique_ptr<ChildProcess> _pongs;
    std::unique_ptr<ChildProcess> _pings;
    std::unique_ptr<ChildProcess> _floodOut;
    std::unique_ptr<ChildProcess> _floodIn;
};

// The gateway module stand-in on the Zelk road's server; the calls go over
// that road's client.
class GatewayRoad {
public:
    explicit GatewayRoad(ZelkRoad& zelk) : _zelk(zelk) {
        _gateway = std::make_unique<JsonEventChild>(
            std::vector<std::string>{"/usr/bin/python3", (binDir() / "gateway_peer.py").string(), "--port",
                                     std::to_string(zelk.serverPort()), "--echo-module", "echo", "--quiet"});
        if (_gateway->waitEvent("ready", std::chrono::seconds(30)).isNull()) {
            throw std::runtime_error("gateway peer did not start");
        }
    }
    bool roundTrip(long sequence) { return _zelk.gatewayRoundTrip(sequence); }

private:
    ZelkRoad& _zelk;
    std::unique_ptr<JsonEventChild> _gateway;
};

// Temp XDG folders, so the server's published port stays in this run.
std::unique_ptr<lumo::test::TempRoot> g_root;
std::unique_ptr<ZelkRoad> g_zelk;
std::unique_ptr<GatewayRoad> g_gateway;
std::unique_ptr<MosquittoRoad> g_mosquitto;
long g_sequence = 0;

template <typename Road>
void roundTrips(benchmark::State& state, Road& road) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto started = Clock::now();
        if (!road.roundTrip(++g_sequence)) {
            state.SkipWithError("a message did not come back");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    addPercentiles(state, micros);
    state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
}

template <typename Road>
void floods(benchmark::State& state, Road& road) {
    for (auto _ : state) {
        if (!road.flood(g_sequence + 1)) {
            state.SkipWithError("a flood did not arrive whole");
            break;
        }
        g_sequence += kFloodBatch;
    }
    state.SetItemsProcessed(state.iterations() * kFloodBatch);
}

void BM_ZelkRoundTrip(benchmark::State& state) { roundTrips(state, *g_zelk); }
void BM_GatewayRoundTrip(benchmark::State& state) { roundTrips(state, *g_gateway); }
void BM_MosquittoRoundTrip(benchmark::State& state) { roundTrips(state, *g_mosquitto); }
void BM_ZelkFlood(benchmark::State& state) { floods(state, *g_zelk); }
void BM_MosquittoFlood(benchmark::State& state) { floods(state, *g_mosquitto); }

BENCHMARK(BM_ZelkRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatewayRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MosquittoRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZelkFlood)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosquittoFlood)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--broker=python") {
            g_broker = binDir() / "qorv.wyn.mq";
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    }
    for (const char* program : {"mosquitto", "mosquitto_pub", "mosquitto_sub"}) {
        if (!onPath(program)) {
            std::cerr << "ZelkMqBench: " << program
                      << " is not installed (apt-get install mosquitto mosquitto-clients): nothing measured\n";
            return 1;
        }
    }
    try {
        g_root = std::make_unique<lumo::test::TempRoot>("zelk-bench");
        setenv("LUMO_DEBUG_OUTPUT", (g_root->path() / "debug-output.txt").c_str(), 1);
        g_zelk = std::make_unique<ZelkRoad>(g_root->path());
        g_gateway = std::make_unique<GatewayRoad>(*g_zelk);
        g_mosquitto = std::make_unique<MosquittoRoad>(g_root->path());
    } catch (const std::exception& error) {
        std::cerr << "ZelkMqBench: " << error.what() << "\n";
        g_mosquitto.reset();
        g_gateway.reset();
        g_zelk.reset();
        g_root.reset();
        return 1;
    }
    lumo::bench::RunWithRatios(
        argc, argv,
        {{"BM_ZelkRoundTrip/iterations:2000/real_time", "BM_MosquittoRoundTrip/iterations:2000/real_time", "p50_us"},
         {"BM_ZelkRoundTrip/iterations:2000/real_time", "BM_MosquittoRoundTrip/iterations:2000/real_time", "p99_us"},
         {"BM_ZelkFlood/iterations:5/real_time", "BM_MosquittoFlood/iterations:5/real_time", "items_per_second"}});
    g_mosquitto.reset();
    g_gateway.reset();
    g_zelk.reset();
    g_root.reset();
    return 0;
}
