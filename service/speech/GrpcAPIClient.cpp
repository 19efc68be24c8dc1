#include "service/speech/GrpcAPIClient.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "API.grpc.pb.h"
#include "audio/capture/CMemoryBuffer.h"
#include "common/app/CodePage.h"
#include "common/log/LogFront.h"
#include "platform/window/MessageQueue.h"
#include "service/speech/AccessTokenClient.h"
#include "service/speech/CaptionForwarding.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFrameBytes = 1280;  // 640 samples, 40 ms
// A remainder shorter than a frame waits for more audio this many polls
// before it goes out as it is.
constexpr int kShortPolls = 5;
constexpr auto kPoll = 40ms;
constexpr auto kFinishWait = 3s;
constexpr int kConnectWaits = 10;

// One client streams at a time: these are the process's.
std::atomic<bool> g_started{false};
std::atomic<bool> g_running{false};
std::atomic<bool> g_connected{false};
std::mutex g_queueMutex;
lumo::audio::CMemoryBuffer g_queue;  // guarded by g_queueMutex

int QueuedBytes() {
    std::lock_guard lock(g_queueMutex);
    return g_queue.length();
}

void SleepWhileRunning() {
    if (g_running) std::this_thread::sleep_for(kPoll);
}

std::string ThreadTag() {
    std::ostringstream out;
    out << std::this_thread::get_id();
    return out.str();
}

// 4033; a failed post pauses so that a full queue can drain.
void PostStreamEnded(platform::ThreadId target) {
    if (!platform::MessageQueue::postToThread(target, CaptionForwarding::kTokenEnded, 0, 0)) {
        std::this_thread::sleep_for(300ms);
    }
}

}  // namespace

struct GrpcAPIClient::Stub {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<api::IstService::Stub> stub;
};

struct GrpcAPIClient::Stream {
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientReaderWriter<api::IstRequestStreaming, api::IstResponseStreaming>> call;
    std::mutex mutex;  // guards sendDone
    std::condition_variable sendEnded;
    bool sendDone = false;
    std::promise<void> done;  // the stream thread ended
    std::future<void> finished = done.get_future();
};

std::shared_ptr<grpc::Channel> GrpcAPIClient::MakeChannel(const std::string& target) {
    return grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
}

std::unique_ptr<APIClient> GrpcAPIClientMaker::Create(const std::string& target, int kind) {
    return std::make_unique<GrpcAPIClient>(GrpcAPIClient::MakeChannel(target), kind);
}

GrpcAPIClient::GrpcAPIClient(std::shared_ptr<grpc::Channel> channel, int engineKind)
    : _stub(std::make_unique<Stub>()), _engineKind(engineKind) {
    _stub->channel = channel;
    _stub->stub = api::IstService::NewStub(channel);
    const auto limit = engineKind == 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(2000);
    // A channel that keeps failing and retrying changes state within every
    // wait: the count of waits bounds the whole.
    grpc_connectivity_state state = channel->GetState(true);
    bool ready = true;
    for (int waits = 0; state != GRPC_CHANNEL_READY; ++waits) {
        if (waits == kConnectWaits || !channel->WaitForStateChange(state, std::chrono::system_clock::now() + limit)) {
            ready = false;
            break;
        }
        state = channel->GetState(true);
    }
    if (ready) {
        Log::Info("grpc connect success!------");
    } else {
        Log::Warning("grpc connect fail!------");
    }
    g_connected = ready;
}

GrpcAPIClient::~GrpcAPIClient() {
    if (_streamThread.HasThreads()) shutdown();
}

bool GrpcAPIClient::IsConnected() const { return g_connected; }

int GrpcAPIClient::RequestToken(const std::string& address) {
    AccessTokenClient::ClearStop();
    return AccessTokenClient::RequestToken(address);
}

GrpcAPIClient::Languages GrpcAPIClient::LanguagesFor(int language, int engineKind) {
    if (engineKind == 0 && language >= 5 && language <= 7) language = 2;
    if (language == 8 || language == 10) language = 8;
    if (language == 9) language = 2;
    switch (language) {
        case 1:
            return {"cn", "en"};
        case 3:
            return {"en", ""};
        case 4:
            return {"en", "cn"};
        case 5:
        case 6:
        case 7:
            return {"cnen", ""};
        case 8:
            return {"ru", ""};
        default:
            return {"cn", ""};
    }
}

void GrpcAPIClient::Start(platform::ThreadId target, int language, const std::string& hotWordId) {
    if (g_started.exchange(true)) return;
    Log::Info("GrpcAPIClient::Start begin---");
    AccessTokenClient::ClearStop();
    _target = target;
    _language = language;
    const auto comma = hotWordId.find(',');
    _hotWordId = comma == std::string::npos ? hotWordId : hotWordId.substr(comma + 1);
    Log::Info("Center Server Hotid:", _hotWordId);
    g_running = true;
    _stream = std::make_shared<Stream>();
    _streamThread.Rearm();
    _streamThread.Start([this] { process(); });
    auto record = std::make_unique<RecognizerResultEventArgs>(AccessTokenClient::Token(), false, 0);
    platform::MessageQueue::postPayloadToThread(target, CaptionForwarding::kTokenStarted, record);
    Log::Info("GrpcAPIClient::Start end---");
}

void GrpcAPIClient::process() {
    Log::Info("GrpcAPIClient::process begin---");
    const std::shared_ptr<Stream> stream = _stream;
    stream->call = _stub->stub->StreamingRecognize(&stream->context);
    try {
        platform::WorkerThreads receive;
        platform::WorkerThreads send;
        receive.Start([this, stream] { ReceiveThread(stream); });
        send.Start([this, stream] { SendThread(stream); });
        receive.Stop();
        Log::Info("receive thread join");
        send.Stop();
        Log::Info("send thread join");
    } catch (const std::exception& e) {
        Log::Error("stream threads: ", e.what());
        PostStreamEnded(_target);
    }
    Log::Info("GrpcAPIClient::process end---");
    stream->done.set_value();
}

void GrpcAPIClient::SendThread(const std::shared_ptr<Stream>& stream) {
    Log::Info(ThreadTag(), "SendThread  begin---------");
    const Languages languages = LanguagesFor(_language, _engineKind);
    api::IstRequestStreaming request;
    const auto fill = [&](std::string audio, bool last) {
        request.Clear();
        api::BaseConfig* base = request.mutable_base_config();
        base->set_appid(AccessTokenClient::kClientName);
        base->set_accesskey(AccessTokenClient::Token());
        base->set_version("1.1.2.6");
        base->set_requestid("test");
        request.set_language(languages.language);
        request.set_trans_language(languages.translation);
        request.set_hot_word_id(_hotWordId);
        request.set_format("pcm");
        request.set_audio_content(std::move(audio));
        request.set_is_final(last);
    };
    int shortLength = 0;
    int shortPolls = 0;
    while (g_running) {
        const int queued = QueuedBytes();
        int take = kFrameBytes;
        if (queued < kFrameBytes) {
            // Whole frames while audio flows; a remainder that stays goes out.
            if (queued != shortLength) {
                shortLength = queued;
                shortPolls = 0;
            }
            take = queued & ~1;
            if (take == 0 || ++shortPolls < kShortPolls) {
                SleepWhileRunning();
                continue;
            }
        }
        shortLength = 0;
        shortPolls = 0;
        std::string audio(static_cast<std::size_t>(take), '\0');
        {
            std::lock_guard lock(g_queueMutex);
            audio.resize(static_cast<std::size_t>(g_queue.Read(audio.data(), take)));
        }
        if (audio.empty()) continue;
        fill(std::move(audio), false);
        std::this_thread::yield();
        stream->call->Write(request);  // a failed write ends the stream on the receive side
    }
    fill(std::string(kFrameBytes, '\0'), true);
    stream->call->Write(request);
    stream->call->WritesDone();
    Log::Info(ThreadTag(), "SendThread  end---------");
    {
        std::lock_guard lock(stream->mutex);
        stream->sendDone = true;
    }
    stream->sendEnded.notify_all();
}

void GrpcAPIClient::ReceiveThread(const std::shared_ptr<Stream>& stream) {
    Log::Info(ThreadTag(), "ReceiveThread  begin---------");
    bool traced = false;
    api::IstResponseStreaming response;
    // Read to the end even when a stop came first: the call is finished only
    // after its last message.
    while (stream->call->Read(&response)) {
        if (response.code() != "000000") {
            Log::Error(response.trace_id(), "Server resopnse -------", response.code());
            continue;
        }
        if (response.type() == "1") continue;
        if (!traced && !response.trace_id().empty()) {
            Log::Info("traceid:", response.trace_id());
            traced = true;
        }
        CaptionForwarding::PostTo(_target, CaptionForwarding::kResultText,
                                  std::make_unique<RecognizerResultEventArgs>(response.content(), false, 0));
    }
    Log::Info(ThreadTag(), "ReceiveThread  end---------");
    // The engine ended the stream while the client still ran: the send
    // thread stops; the call is finished only after its last write.
    const bool byServer = g_running.exchange(false);
    {
        std::unique_lock lock(stream->mutex);
        stream->sendEnded.wait(lock, [&] { return stream->sendDone; });
    }
    // The end is told last, so that whoever hears it finds the client
    // already disconnected.
    const grpc::Status status = stream->call->Finish();
    if (status.ok() && byServer) {
        g_connected = false;
        Log::Info("ReceiveThread  end by Server close---------");
        PostStreamEnded(_target);
    } else if (status.ok()) {
        Log::Info("ReceiveThread  end by Client Close---------");
    } else {
        Log::Error(static_cast<int>(status.error_code()), "--", lumo::app::Utf8ToAnsi(status.error_details()), "--",
                   lumo::app::Utf8ToAnsi(status.error_message()));
        g_connected = false;
        Log::Info("ReceiveThread  end by exception---------");
        PostStreamEnded(_target);
    }
}

void GrpcAPIClient::WriteAudio(const std::uint8_t* bytes, int length) {
    std::lock_guard lock(g_queueMutex);
    g_queue.Write(bytes, length);
}

void GrpcAPIClient::shutdown() {
    Log::Info("GrpcAPIClient::shutdown begin---");
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.Clear();
    }
    g_running = false;
    if (_streamThread.HasThreads()) {
        // An engine that does not finish the call after the closing request
        // has it cancelled.
        if (_stream->finished.wait_for(kFinishWait) != std::future_status::ready) {
            Log::Warning("the engine did not end the stream: cancelled");
            _stream->context.TryCancel();
        }
        _streamThread.Stop();
        _stream.reset();
    }
    AccessTokenClient::Stop();
    g_started = false;
    Log::Info("GrpcAPIClient::shutdown end---");
}

bool GrpcAPIClient::CheckUsable(const std::string& address) {
    try {
        const std::string body =
            std::string(R"({"appid":")") + AccessTokenClient::kClientName + R"(","language":"cn"})";
        const Poco::URI uri("http://" + address + "/v2/api/check_usable");
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(2, 0), Poco::Timespan(2, 0), Poco::Timespan(2, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, uri.getPathEtc(),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/json");
        request.setContentLength(static_cast<std::streamsize>(body.size()));
        session.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        Log::Info("result:", static_cast<int>(response.getStatus()), ", reason:", response.getReason());
        std::string text;
        Poco::StreamCopier::copyToString(in, text);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
            std::ostringstream head;
            response.write(head);
            Log::Info("request failed :", text, head.str());
            return false;
        }
        const auto answer = Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
        if (!answer || !answer->has("code")) return false;
        const std::string code = answer->getValue<std::string>("code");
        if (code == "000000") return true;
        const std::string traceId = answer->has("traceId") ? answer->getValue<std::string>("traceId") : "";
        const std::string desc = answer->has("desc") ? answer->getValue<std::string>("desc") : "";
        Log::Info("Enginee Status:", traceId, ":", code, ":", lumo::app::Utf8ToAnsi(desc));
        return false;
    } catch (const Poco::Exception& e) {
        Log::Info("request exception :", e.displayText());
    } catch (const std::exception& e) {
        Log::Info("request exception :", e.what());
    }
    return false;
}
