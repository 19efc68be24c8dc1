#include "service/mainframe/WindowCommands.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>

#include <cstdlib>
#include <string>

#include "common/log/LogFront.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/mainframe/ChildWindows.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"

namespace {

// The sound reminder's kind for a microphone that is not the classroom one.
constexpr int kNotClassroomMicrophone = 6040;

// A member that holds a JSON object given as text, parsed again.
Poco::JSON::Object::Ptr NestedObject(const Poco::JSON::Object& data, const std::string& key) {
    return Poco::JSON::Parser().parse(data.getValue<std::string>(key)).extract<Poco::JSON::Object::Ptr>();
}

// "24x" gives 24: the last character is a unit; no digits give 0.
int SizeWithoutUnit(const std::string& text) {
    const std::string number = text.empty() ? text : text.substr(0, text.size() - 1);
    return static_cast<int>(std::strtol(number.c_str(), nullptr, 10));
}

}  // namespace

WindowCommands::WindowCommands(SessionState& session, Toolbars& toolbars, ChildWindows& childWindows, Hooks hooks)
    : _session(session), _toolbars(toolbars), _childWindows(childWindows), _hooks(std::move(hooks)) {}

bool WindowCommands::OnSupportPage(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    // The microphone's volume keys turn the slides while this is set.
    _session.volumeKeysTurnPages = data.getValue<int>("m_volumeAction");
    return true;
}

bool WindowCommands::OnTrayVisible(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    _hooks.post(kTrayIconVisible, static_cast<platform::WParam>(data.getValue<int>("isShow")));
    return true;
}

bool WindowCommands::OnGetDefaultCachePath(const UDPEventArgs& args) {
    (void)args;
    std::string root;
    GetDefaultDataRoot(&root);
    SaveLocalDataPath(root);
    AnnounceDefaultPath(root);
    return true;
}

bool WindowCommands::OnHotkeyRegi(const UDPEventArgs& args) {
    const Poco::JSON::Array::Ptr keys = args.GetDataArray();
    int startResult = 1;
    int pauseResult = 1;
    // A member missing from an element keeps the previous element's value.
    int install = 0;
    int type = 0;
    int keyCode = 0;
    std::string label;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const Poco::JSON::Object::Ptr key = keys->getObject(static_cast<unsigned>(i));
        if (key.isNull()) throw Poco::JSON::JSONException("hot key " + std::to_string(i) + " is no object");
        if (key->has("hotInstall")) install = key->getValue<int>("hotInstall");
        if (key->has("hotType")) type = key->getValue<int>("hotType");
        if (key->has("asciiCode")) keyCode = key->getValue<int>("asciiCode");
        if (key->has("hotString")) label = key->getValue<std::string>("hotString");
        const int kind = type == 1 ? 1 : 0;
        if (install != 1) {
            _hooks.send(kUnregisterHotKey, kind, 0);
            continue;
        }
        _hooks.send(kUnregisterHotKey, kind, 0);
        const bool registered = _hooks.send(kRegisterHotKey, kind, keyCode) != 0;
        (kind == 1 ? startResult : pauseResult) = registered ? 1 : 0;
        // With two keys the toolbar names both, registered or not.
        if (registered || keys->size() == 2) _toolbars.PostHotKeyTip(kind, label);
        _childWindows.SetHotKey(kind, "Ctrl+Alt+" + label, registered);
    }
    if (install == 1) {
        Poco::JSON::Object result;
        result.set("pauseResult", pauseResult);
        result.set("startResult", startResult);
        NotifyPeer(WebClientPort, "hotResult", 1235, result);
    }
    return true;
}

bool WindowCommands::OnCameStatus(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("type")) _toolbars.PostCamera(data.getValue<int>("type") == 1);
    return true;
}

bool WindowCommands::OnNotQorvane(const UDPEventArgs& args) {
    (void)args;
    _childWindows.PostSoundRemind(kNotClassroomMicrophone);
    return true;
}

bool WindowCommands::OnCursorEffect(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("mousePoint")) {
        const Poco::JSON::Object::Ptr mouse = NestedObject(data, "mousePoint");
        if (mouse->has("isShow")) _session.mouseShow = mouse->getValue<int>("isShow");
        if (mouse->has("mouseSize")) _session.mouseSize = SizeWithoutUnit(mouse->getValue<std::string>("mouseSize"));
    }
    if (data.has("clickEffect")) {
        const Poco::JSON::Object::Ptr click = NestedObject(data, "clickEffect");
        if (click->has("isShow")) _session.clickShow = click->getValue<int>("isShow");
    }
    if (data.has("highlightEffect")) {
        const Poco::JSON::Object::Ptr light = NestedObject(data, "highlightEffect");
        if (light->has("isShow")) _session.lightShow = light->getValue<int>("isShow");
    }
    // The image tool takes the settings as one argument, its quotes made
    // apostrophes so that they cannot end it.
    std::string settings = args.GetDataText();
    for (char& c : settings) {
        if (c == '"') c = '\'';
    }
    // Backslashes before the closing quote are doubled, so that they stay
    // backslashes and the quote still closes.
    const std::size_t lastOther = settings.find_last_not_of('\\');
    settings.append(settings.size() - (lastOther == std::string::npos ? 0 : lastOther + 1), '\\');
    // One image tool at a time: a start while it runs would only stack up programs.
    if (IsProcessIdAlive(_imageTool)) {
        Log::Info("the image tool runs: not started again");
        return true;
    }
    _imageTool = StartProcess(
        ProgramCommandLine(L"./Pictrel.exe", SourceFlag(_session.WynMode()) + " \"--data=" + settings + "\""),
        kShowNormal);
    return true;
}

bool WindowCommands::OnPptTop(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("bTop")) _toolbars.SetPptTop(data.getValue<int>("bTop"));
    return true;
}
