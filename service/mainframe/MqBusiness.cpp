#include "service/mainframe/MqBusiness.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

#include <sstream>

#include "common/app/CodePage.h"
#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/MsgCallback.h"
#include "service/messaging/thirdBusiness.h"

using lumo::app::AnsiToUtf8;
using lumo::app::Utf8ToAnsi;

namespace {

constexpr int kStateNoticeId = 60001;
constexpr const char* kQueryWhileRecording = R"({"op":"query","retCode":"-1","retMes":"微课已在录制中"})";
constexpr const char* kQueryWhileIdle = R"({"op":"query","retCode":"0","retMes":"未开启录制"})";

// The object that starts at `from` in the body; the parser's exception when
// what follows is no object.
Poco::JSON::Object::Ptr ObjectFrom(const std::string& body, std::size_t from) {
    Poco::JSON::Parser parser;
    return parser.parse(body.substr(from)).extract<Poco::JSON::Object::Ptr>();
}

// Compact, keys in order, strings as they are.
std::string Compact(const Poco::JSON::Object& object) {
    std::ostringstream text;
    object.stringify(text, 0, -1);
    return text.str();
}

}  // namespace

MqBusiness::MqBusiness(SessionState& session, std::string mqConfigPath, RecordingHooks hooks)
    : _session(session), _hooks(std::move(hooks)), _connection(std::move(mqConfigPath)) {}

void MqBusiness::Start() {
    _waiter.Start([this] { WaiterThread(); });
}

void MqBusiness::Stop() {
    {
        std::lock_guard lock(_clearMutex);
        _stopping = true;
    }
    _clearSignal.notify_all();
    _waiter.Stop();
}

bool MqBusiness::Connect(platform::WindowHandle window) { return _connection.Init(window, _session.ServicePort()); }

void MqBusiness::OnMqMessage(const std::string& type, const std::string& body) {
    try {
        const std::string product = _session.GetStartParams().appId;
        Log::Info("onMQMessageEvent:appid:", product, "msgType:", type, "msg:", log_mask_secrets(body));
        std::string notice;
        Poco::JSON::Object data;
        if (type == "messagePen") {
            _hooks.smartPenMessage(body);
            return;
        }
        if (product == "wyn" && type == "appExit") {
            Log::Info("---appquit");
            notice = "appQuit";
            data.set("from", product);
            _connection.Logout();
        } else if (type == "startRecord") {
            Log::Info("MQ Message StartRecord--->obtain user info begin");
            _connection.GetPersistentTopicMsgs(MsgCallback::kUserInfoTopic);
            Log::Info("MQ Message StartRecord--->obtain user info end");
            _session.openCaptionAtLogin = true;
        } else if (type == "userInfo") {
            const std::size_t start = body.find("{\"");
            if (start == std::string::npos) return;
            const Poco::JSON::Object::Ptr message = ObjectFrom(body, start);
            if (!message->has("directives")) return;
            const std::string directives = message->getValue<std::string>("directives");
            if (product == "wyn" && directives == "homeUserLogoutSuccess") {
                if (_hooks.hideEnvironCheck) _hooks.hideEnvironCheck();
                notice = "loginOut";
                data.set("from", product);
            } else if (directives == "homeUserLoginSuccess" && !_session.awaitingFirstKeepAlive) {
                notice = _session.openCaptionAtLogin.exchange(false) ? "openCaption" : "loginSucess";
                const Poco::JSON::Object::Ptr user = message->getObject("arg")->getObject("userInfo");
                if (!user) throw Poco::InvalidAccessException("no userInfo object");
                const std::string uid = user->get("uid").convert<std::string>();
                data.set("isWyn", true);
                data.set("loginName", user->get("login_name").convert<std::string>());
                data.set("userName", user->get("nick_name").convert<std::string>());
                data.set("tgt", user->get("sso_tgt").convert<std::string>());
                data.set("userId", uid);
                data.set("mac", user->get("sso_mac").convert<std::string>());
                data.set("loginCount", 2);
                const std::string origin = _session.TakeStartOrigin();
                data.set("from", origin.empty() ? "wyn" : origin);
                const std::string userId = _session.GetUserId();
                Log::Info("login in id:", uid, "--currentid:", userId);
                if (uid == userId) {
                    {
                        std::lock_guard lock(_taskMutex);
                        Log::Info("future valid:", _penStartTask.valid() ? 1 : 0, "--",
                                  _remoteStartTask.valid() ? 1 : 0);
                    }
                    RunPendingStartTasks();
                }
            }
        } else if (type == "course") {
            const std::size_t start = body.find("{\"courseId\"");
            if (start == std::string::npos) return;
            const Poco::JSON::Object::Ptr course = ObjectFrom(body, start);
            if (course->has("courseId")) _session.SetCourseId(course->get("courseId").convert<std::string>());
        } else if (type == "listenWrite") {
            const std::size_t start = body.find("{\"");
            if (start == std::string::npos) return;
            const Poco::JSON::Object::Ptr state = ObjectFrom(body, start);
            if (state->has("directives") && state->getValue<std::string>("directives") == "listenWrite") {
                _session.listenWriteActive = state->get("status").convert<bool>();
            }
        }
        // Also an empty notice for what was not acted on: the client hears
        // of every message it is told of.
        SendLocalMessage(WebClientPort, UdpJsonMessage(notice, kStateNoticeId, data));
    } catch (const Poco::Exception& e) {
        Log::Error("MQMessage fail", log_mask_secrets(e.displayText()));
    }
}

bool MqBusiness::OnThirdBusiness(const UDPEventArgs& args) {
    const Poco::JSON::Object request = args.GetDataObject();
    const std::string requestId = request.has("sRequestid") ? request.get("sRequestid").convert<std::string>() : "";
    if (!request.has("sParas")) return true;
    Poco::JSON::Object::Ptr paras = ObjectFrom(request.get("sParas").convert<std::string>(), 0);
    if (!paras->has("op")) return true;
    const std::string op = paras->get("op").convert<std::string>();
    if (op == "query") {
        thirdBusiness::GetInstance().SendCallback(requestId,
                                                  _session.IsRecording() ? kQueryWhileRecording : kQueryWhileIdle);
    } else if (op == "start" && _session.IsRecording()) {
        paras->set("retCode", "-1");
        paras->set("retMes", AnsiToUtf8("执行失败，微课已在录制中"));
        thirdBusiness::GetInstance().SendCallback(requestId, Compact(*paras));
    } else if (op == "start") {
        // Without the name nothing could answer the start later: it is
        // refused before a recording starts.
        if (!paras->has("microVideoName")) {
            Log::Error("thirdbusiness start without microVideoName: nothing started");
            return true;
        }
        _hooks.remoteStartRecord();
        GatewayStart start;
        start.courseName = Utf8ToAnsi(UrlDecode(paras->get("microVideoName").convert<std::string>()));
        paras->set("retCode", "0");
        paras->set("retMes", AnsiToUtf8("执行成功"));
        paras->set("sRequestid", requestId);
        start.request = *paras;
        if (paras->has("hwInfo")) {
            const Poco::JSON::Object::Ptr info = paras->getObject("hwInfo");
            if (!info) throw Poco::InvalidArgumentException("hwInfo is no object");
            start.courseInfo = *info;
        }
        std::lock_guard lock(_gatewayMutex);
        _gatewayStart = std::move(start);
    }
    return true;
}

MqBusiness::GatewayStart MqBusiness::PendingGatewayStart() const {
    std::lock_guard lock(_gatewayMutex);
    return _gatewayStart;
}

void MqBusiness::ClearGatewayStart() {
    std::lock_guard lock(_gatewayMutex);
    _gatewayStart = GatewayStart();
}

void MqBusiness::StartBySmartPen() {
    Log::Info("Create  startBySmartPen business ");
    {
        std::lock_guard lock(_taskMutex);
        _penStartTask = std::async(std::launch::deferred, [this] { SmartPenStartTask(); });
    }
    _session.fullScreenForced = true;
    _session.startedBySmartPen = true;
    _connection.GetPersistentTopicMsgs(MsgCallback::kUserInfoTopic);
}

void MqBusiness::StartRemoteBusiness() {
    {
        std::lock_guard lock(_taskMutex);
        _remoteStartTask = std::async(std::launch::deferred, [this] { RemoteStartTask(); });
    }
    _connection.GetPersistentTopicMsgs(MsgCallback::kUserInfoTopic);
}

void MqBusiness::RunPendingStartTasks() {
    for (std::future<void>* pending : {&_penStartTask, &_remoteStartTask}) {
        std::future<void> task;
        {
            std::lock_guard lock(_taskMutex);
            task = std::move(*pending);
        }
        // A deferred task runs here, on this thread.
        if (task.valid()) task.get();
    }
}

void MqBusiness::SmartPenStartTask() {
    if (_hooks.namingClosed()) {
        _hooks.switchRecordState(0, "smartPen");
    } else {
        _hooks.showNamingWindow();
    }
}

void MqBusiness::RemoteStartTask() {
    if (!_hooks.namingClosed()) {
        _hooks.showNamingWindow();
        return;
    }
    Poco::JSON::Object data;
    data.set("cmdtype", "c2nw_startrecord");
    data.set("from", "middle-homework");
    SendLocalMessage(WebClientPort, UdpJsonMessage("clientcmd", 60009, data));
}

void MqBusiness::NoteDeviceArrival() {
    {
        std::lock_guard lock(_clearMutex);
        _clearVector.push_back(1);
    }
    _clearSignal.notify_all();
}

void MqBusiness::WaiterThread() {
    std::unique_lock lock(_clearMutex);
    while (!_stopping) {
        _clearSignal.wait(lock, [this] { return _stopping || !_clearVector.empty(); });
        _clearVector.clear();
    }
}
