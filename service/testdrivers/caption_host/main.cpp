// caption_host: the service's captions without the service. Takes commands
// as JSON lines on standard input and prints events as JSON lines on
// standard output: every RecognizerResultEvent ({"event":"result","text",
// "flag","code"}), which then goes on as the main window takes it (a caption
// to the client port as "msc"), and an answer to each command
// ({"event":"done","cmd":...,"result":...}).
//
//   caption_host --port OWN --client-port CLIENT [--folder DIR] [--tap FILE]
//                [--fake-streaming 1]
//
// OWN stands for the service's own UDP port, CLIENT for the web-page
// client's. --folder DIR: the program's folder (its "Velmaro.json", e.g.
// "minVolumValue"). --tap FILE: every block the recognizer accepts, as it
// came, appended to FILE (before the silence filter). --fake-streaming 1:
// the local and center engines' streaming clients are stand-ins that
// connect to any target, each made one printed as {"event":"streaming",
// "target","kind"}. The engine preference list comes from the folder's
// "Velmaro.json" ("MuEngineEnable", "EngineRange").
//
// Commands ({"cmd":...}):
//   mic-start [micConnected, language]  the microphone, then Start
//   sys-start                           the computer's sound, then Start
//   start [language, hotWordId]         the microphone, then Start with
//                                       audio on (the engines as set)
//   delay-start                         the audio round-trip test, then Start
//   enable, pause, resume, stop         SetAudioEnabled(true), Pause, Resume, Stop(false)
//   net-lost, net-ok                    the web-page client's network notices
//   offline-start [folder, time]        StartOfflineAudio (the course's
//                                       "offLine" folder by default)
//   offline-end [time]                  EndOfflineAudio
//   course root                         a new course folder under root
//   allow-offline                       offline files may follow a lost network
//   feed ms [seed]                      that much noise to the recognizer's
//                                       audio callback, as 40 ms blocks
//   post message kind token             a thread message to the forwarding
//                                       thread (4032 with the token, 4033),
//                                       with the engine kind set first
//   tell-engine kind                    TellEngineResult
//   sink file                           an engine (kind 1) that appends
//                                       every frame to the file
//   status                              {"event":"status","blocks","bytes",
//                                       "frames","frameBytes","oddFrames","maxFrame",
//                                       "latencyP50Ms","latencyP99Ms"}: the time
//                                       from a sound block's arrival to the
//                                       send of its last byte
//   sdk-init, sdk-start, sdk-stop,      the recognizer over the speech SDK
//   sdk-pause, sdk-resume               (libqorvrecSDK.so beside the host):
//                                       Init, Start, Stop, Pause, Resume
//   engine-range range                  SetEngineRange with the list "2,0"
//   check-usable [kind]                 CheckEngine (kind 0: the local engine's
//                                       connection and "check_usable")
//   caption-windows                     BACKWINDOW and CaptionWnd made and
//                                       hidden on a UI thread of their own;
//                                       the result holds their handles
//   quit
#include <Poco/Delegate.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/app/ModulePath.h"
#include "common/log/LogSink.h"
#include "platform/JsonFile.h"
#include "platform/WorkerThreads.h"
#include "platform/window/MessageQueue.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/CAudioDelay.h"
#include "service/events/EventHub.h"
#include "service/speech/AudioRecordFactory.h"
#include "service/speech/BackWindow.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionResultHandler.h"
#include "service/speech/CaptionState.h"
#include "service/speech/CaptionWnd.h"
#include "service/speech/FileSinkEngine.h"
#include "service/speech/MscRecognizer.h"
#include "service/speech/RecognizerAudio.h"
#include "service/speech/WebsocketRecognizer.h"

namespace {

std::mutex g_outputLock;

void Print(const Json::Value& event) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string line = Json::writeString(builder, event);
    std::lock_guard lock(g_outputLock);
    std::cout << line << std::endl;
}

// The log goes to standard error, so that standard output holds events only.
void LogToStderr(int, std::string text) { std::cerr << text << std::flush; }

struct Counters {
    std::atomic<long long> blocks{0};
    std::atomic<long long> bytes{0};
    std::atomic<long long> frames{0};
    std::atomic<long long> frameBytes{0};
    std::atomic<long long> oddFrames{0};
    std::atomic<long long> maxFrame{0};
};
Counters g_counters;

// When each sound block arrived, by the end of its bytes in the stream of
// sound that the send tasks take; the latencies of the blocks sent.
class Latencies {
public:
    void Arrived(std::uint32_t length) {
        std::lock_guard lock(_mutex);
        _arrived += length;
        _pending.emplace_back(_arrived, Clock::now());
    }
    void Sent(int length) {
        std::lock_guard lock(_mutex);
        _sent += length;
        while (!_pending.empty() && _pending.front().first <= _sent) {
            _ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - _pending.front().second).count());
            _pending.pop_front();
        }
    }
    double Percentile(double p) {
        std::lock_guard lock(_mutex);
        if (_ms.empty()) return 0;
        std::vector<double> sorted = _ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1,
                               static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5))];
    }

private:
    using Clock = std::chrono::steady_clock;
    std::mutex _mutex;  // guards the four below
    long long _arrived = 0;
    long long _sent = 0;
    std::deque<std::pair<long long, Clock::time_point>> _pending;
    std::vector<double> _ms;
};
Latencies g_latencies;

std::mutex g_tapMutex;
std::ofstream g_tap;  // guarded by g_tapMutex

void OnTap(const void* bytes, std::uint32_t length, void*) {
    g_counters.blocks++;
    g_counters.bytes += length;
    if (!RecognizerAudio::IsSilentBlock(bytes, length)) g_latencies.Arrived(length);
    std::lock_guard lock(g_tapMutex);
    if (g_tap.is_open()) {
        g_tap.write(static_cast<const char*>(bytes), length);
        g_tap.flush();
    }
}

// The file sink, counting what it is given.
class CountingSink : public FileSinkEngine {
public:
    using FileSinkEngine::FileSinkEngine;
    int SendAudio(const std::uint8_t* bytes, int length) override {
        g_counters.frames++;
        g_counters.frameBytes += length;
        if (length % 2 != 0) g_counters.oddFrames++;
        long long seen = g_counters.maxFrame;
        while (length > seen && !g_counters.maxFrame.compare_exchange_weak(seen, length)) {
        }
        const int sent = FileSinkEngine::SendAudio(bytes, length);
        g_latencies.Sent(length);
        return sent;
    }
};

class CountingSinkConnector : public EngineConnector {
public:
    explicit CountingSinkConnector(std::string path) : _path(std::move(path)) {}
    std::unique_ptr<SpeechEngine> Connect(int, const std::vector<int>&, int, const std::string&) override {
        auto sink = std::make_unique<CountingSink>(_path, 1);
        if (!sink->IsOpen()) return nullptr;
        return sink;
    }
    int CheckEngine(int kind) override { return kind == 1 ? 1 : 0; }

private:
    const std::string _path;
};

std::int64_t EpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Streaming clients that connect to anything and stream nowhere.
class FakeStreamingClient : public APIClient {
public:
    bool IsConnected() const override { return true; }
    bool CheckUsable(const std::string&) override { return true; }
    void Start(platform::ThreadId, int, const std::string&) override {
        CaptionForwarding::Post(CaptionForwarding::kTokenStarted,
                                std::make_unique<RecognizerResultEventArgs>("fake-token", false, 0));
    }
    void WriteAudio(const std::uint8_t*, int) override {}
    void shutdown() override {}
};

class FakeStreamingMaker : public APIClientMaker {
public:
    std::unique_ptr<APIClient> Create(const std::string& target, int kind) override {
        Json::Value event;
        event["event"] = "streaming";
        event["target"] = target;
        event["kind"] = kind;
        Print(event);
        return std::make_unique<FakeStreamingClient>();
    }
    int RequestToken(const std::string&) override { return 1; }
    int RequestCheckToken(const std::string&) override { return 1; }
};
// The caption windows on a UI thread of their own, as the main window's
// thread holds them in the service. Made once; they live as long as the
// host.
class CaptionWindows {
public:
    ~CaptionWindows() {
        if (!_thread.HasThreads()) return;
        if (auto queue = platform::MessageQueue::ofThread(_threadId)) queue->postQuit(0);
        _thread.Stop();
    }

    Json::Value Make() {
        std::unique_lock lock(_mutex);
        if (!_thread.HasThreads()) {
            _thread.Start([this] { Run(); });
            _madeOrFailed.wait(lock, [this] { return _done; });
        }
        return _handles;
    }

private:
    void Run() {
        std::unique_ptr<BACKWINDOW> back;
        std::unique_ptr<CaptionWnd> caption;
        Json::Value handles;
        try {
            back = std::make_unique<BACKWINDOW>(0);
            back->show(false);
            caption = std::make_unique<CaptionWnd>();
            caption->show(false);
            handles["back"] = Json::UInt64(back->handle());
            handles["caption"] = Json::UInt64(caption->handle());
        } catch (const std::exception& e) {
            handles["error"] = e.what();
        }
        {
            std::lock_guard lock(_mutex);
            _threadId = platform::MessageQueue::currentThreadId();
            _handles = handles;
            _done = true;
        }
        _madeOrFailed.notify_all();
        if (caption) platform::MessageQueue::current().run();
    }

    std::mutex _mutex;
    std::condition_variable _madeOrFailed;
    Json::Value _handles;              // guarded by _mutex
    bool _done = false;                // guarded by _mutex
    platform::ThreadId _threadId = 0;  // guarded by _mutex
    platform::WorkerThreads _thread;
};

std::vector<int> ParseRange(const std::string& text) {
    std::vector<int> range;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) range.push_back(std::stoi(item));
    }
    return range;
}

// The start commands and the audio source type each one chooses.
const std::map<std::string, int> kSourceCommands = {{"mic-start", AudioRecordFactory::kMicrophone},
                                                    {"sys-start", AudioRecordFactory::kSystemSound},
                                                    {"delay-start", AudioRecordFactory::kRoundTrip}};

class Host {
public:
    explicit Host(WebsocketRecognizer& recognizer)
        : _recognizer(recognizer),
          _results(recognizer, [] { return 0; }),
          _sdkResults(*MscRecognizer::GetInstance(), [] { return 0; }) {
        EventHub::Instance()->RecognizerResultEvent() += Poco::delegate(this, &Host::OnResult);
    }
    ~Host() { EventHub::Instance()->RecognizerResultEvent() -= Poco::delegate(this, &Host::OnResult); }

    // False for "quit".
    bool Run(const Json::Value& command) {
        const std::string cmd = command.get("cmd", "").asString();
        Json::Value done;
        done["event"] = "done";
        done["cmd"] = cmd;
        if (const auto source = kSourceCommands.find(cmd); source != kSourceCommands.end()) {
            _recognizer.SetAudioSourceType(source->second);
            RecognizerStartParams params;
            params.language = command.get("language", 2).asInt();
            params.micConnected = command.get("micConnected", false).asBool();
            done["result"] = _recognizer.Start(params);
        } else if (cmd == "start") {
            _recognizer.SetAudioSourceType(AudioRecordFactory::kMicrophone);
            RecognizerStartParams params;
            params.language = command.get("language", 0).asInt();
            params.hotWordId = command.get("hotWordId", "").asString();
            params.audioOn = true;
            done["result"] = _recognizer.Start(params);
        } else if (cmd == "net-lost") {
            OnNeterr();
        } else if (cmd == "net-ok") {
            OnNetOk();
        } else if (cmd == "course") {
            SetDataRootPath(command.get("root", "").asString());
            done["result"] = GetCourseDir();
        } else if (cmd == "allow-offline") {
            CaptionState::offlineAllowed = true;
        } else if (cmd == "offline-start") {
            _recognizer.StartOfflineAudio(command.get("folder", GetCourseOfflineDir()).asString(),
                                          command.get("time", 0).asInt(), EpochMs());
        } else if (cmd == "offline-end") {
            _recognizer.EndOfflineAudio(command.get("time", 0).asInt(), EpochMs(), 0);
        } else if (cmd == "feed") {
            std::mt19937 random(command.get("seed", 1).asUInt());
            std::uniform_int_distribution<int> value(-8000, 8000);
            std::vector<std::int16_t> block(640);
            for (int ms = 0; ms < command.get("ms", 0).asInt(); ms += 40) {
                for (auto& sample : block) sample = static_cast<std::int16_t>(value(random));
                OnRecognizerAudio(block.data(), static_cast<std::uint32_t>(block.size() * 2), &_recognizer);
            }
        } else if (cmd == "enable") {
            _recognizer.SetAudioEnabled(true);
        } else if (cmd == "pause") {
            _recognizer.Pause();
        } else if (cmd == "resume") {
            _recognizer.Resume();
        } else if (cmd == "stop") {
            done["result"] = _recognizer.IsStarted() ? _recognizer.Stop(false) : 3;
        } else if (cmd == "post") {
            CaptionState::engineKind = command.get("kind", -1).asInt();
            const auto message = static_cast<platform::MessageId>(command.get("message", 0).asUInt());
            auto record = std::make_unique<RecognizerResultEventArgs>(command.get("token", "").asString(), false, 0);
            done["result"] = message == CaptionForwarding::kTokenEnded
                                 ? platform::MessageQueue::postToThread(CaptionForwarding::ThreadId(), message, 0, 0)
                                 : CaptionForwarding::Post(message, std::move(record));
        } else if (cmd == "tell-engine") {
            CaptionForwarding::TellEngineResult(command.get("kind", -1).asInt());
        } else if (cmd == "sink") {
            _recognizer.SetEngineConnector(std::make_shared<CountingSinkConnector>(command.get("file", "").asString()));
        } else if (cmd == "status") {
            Json::Value status;
            status["event"] = "status";
            status["blocks"] = Json::Int64(g_counters.blocks.load());
            status["bytes"] = Json::Int64(g_counters.bytes.load());
            status["frames"] = Json::Int64(g_counters.frames.load());
            status["frameBytes"] = Json::Int64(g_counters.frameBytes.load());
            status["oddFrames"] = Json::Int64(g_counters.oddFrames.load());
            status["maxFrame"] = Json::Int64(g_counters.maxFrame.load());
            status["latencyP50Ms"] = g_latencies.Percentile(0.5);
            status["latencyP99Ms"] = g_latencies.Percentile(0.99);
            Print(status);
        } else if (cmd == "engine-range") {
            _recognizer.SetEngineRange(ParseRange(command.get("range", "").asString()));
            for (const int kind : _recognizer.GetEngineRange()) done["result"].append(kind);
        } else if (cmd == "check-usable") {
            done["result"] = _recognizer.CheckEngine(command.get("kind", 0).asInt());
        } else if (cmd == "caption-windows") {
            done["result"] = _windows.Make();
        } else if (cmd.rfind("sdk-", 0) == 0) {
            done["result"] = RunSdk(cmd.substr(4));
        } else if (cmd == "quit") {
            Print(done);
            return false;
        } else {
            done["error"] = "unknown command";
        }
        Print(done);
        return true;
    }

private:
    static int RunSdk(const std::string& action) {
        MscRecognizer& sdk = *MscRecognizer::GetInstance();
        if (action == "init") return sdk.Init(-1);
        if (action == "start") return sdk.Start({});
        if (action == "stop") return sdk.Stop(false);
        if (action == "pause") sdk.Pause();
        if (action == "resume") sdk.Resume();
        return 0;
    }

    void OnResult(const void* sender, RecognizerResultEventArgs& args) {
        Json::Value event;
        event["event"] = "result";
        event["text"] = args.GetResult();
        event["flag"] = args.GetFlag();
        event["code"] = args.GetErrorCode();
        Print(event);
        (sender == MscRecognizer::GetInstance() ? _sdkResults : _results).OnRecognizerResult(sender, args);
    }

    WebsocketRecognizer& _recognizer;
    CaptionResultHandler _results;
    CaptionResultHandler _sdkResults;
    CaptionWindows _windows;
};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::string tap;
    bool fakeStreaming = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port") ServicePort = std::stoi(argv[i + 1]);
        if (option == "--client-port") {
            WebClientPort = std::stoi(argv[i + 1]);
            WebClientPortLearned = true;
        }
        if (option == "--folder") folder = argv[i + 1];
        if (option == "--tap") tap = argv[i + 1];
        if (option == "--fake-streaming") fakeStreaming = std::string(argv[i + 1]) == "1";
    }
    if (!folder.empty()) lumo::app::OverrideModulePath(folder + "/caption_host");
    LogSink::SetNarrowHandler(&LogToStderr);
    if (!tap.empty()) g_tap.open(tap, std::ios::binary | std::ios::trunc);
    RecognizerAudio::SetTap(&OnTap, nullptr);
    CAudioDelay::RegisterWithFactory();

    WebsocketRecognizer& recognizer = *WebsocketRecognizer::GetInstance();
    recognizer.Init(-1);
    recognizer.SetEngineRange(EngineRangeFromSettings());
    if (fakeStreaming) recognizer.SetAPIClientMaker(std::make_shared<FakeStreamingMaker>());
    Host host(recognizer);
    Json::Value ready;
    ready["event"] = "ready";
    Print(ready);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        Json::Value command;
        std::string errors;
        if (!platform::ParseJson(line, command, errors) || !command.isObject()) {
            Json::Value error;
            error["event"] = "error";
            error["line"] = line;
            error["what"] = errors.empty() ? "not a JSON object" : errors;
            Print(error);
            continue;
        }
        if (!host.Run(command)) break;
    }
    if (recognizer.IsStarted()) recognizer.Stop(false);
    std::fflush(stdout);
    std::_Exit(0);  // the recognizer's threads live as long as the process
}
