#include "upload/app/UploadUdpChannel.h"

#include <iostream>

#include "common/log/Log.h"
#include "upload/app/GuardLink.h"
#include "upload/engine/fileupload.h"
#include "upload/net/HttpMultiClient.h"

namespace {

const char* const kUploadActionWords[] = {
    "startrecorder",
    "stoprecorder",
    "startmsc",
    "stopmsc",
    "simuclick",
    "keeplive",
    "hardwarebox",
    "pptevent",
    "captruescreen",
    "update",
    "float",
    "micpower",
    "pause",
    "resume",
    "",  // 14: no word
    "zmMessage",
    "supportPage",
    "loginOut",
    "releaseVersion",
    "releaseUpdate",
    "restartmsc",
    "selectFloder",
    "updateprocess",
    "setdiskcache",
    "showuploadlist",
    "uploadControl",
    "uploadControlRes",
    "inituploadlist",
    "record_start",
    "record_end",
    "userlogin",
    "userlogout",
    "listinitok",
    "quickpause",
    "preparelist",
    "userid",
    "encheck",
    "joinresponse",
    "queryportresponse",
    "portchange",
    "removetask",
};
static_assert(std::size(kUploadActionWords) == 41);

}  // namespace

const ActionTable UploadUdpActionNames(kUploadActionWords);

Poco::BasicEvent<UDPEventArgs> g_uploadUdpEvent;

void UploadUdpHandler::OnUploadUdpEvent(const void*, UDPEventArgs& args) {
    const int senderPort = args.GetSender().port();
    switch (args.GetCommand()) {
        case kCmdUploadControl: {
            const Poco::JSON::Object data = args.GetDataObject();
            const std::string path = data.getValue<std::string>("weike");
            _engine.ControlTask(data.getValue<int>("controltype"), path);
            break;
        }
        case kCmdListInitOk:
            std::cout << "继续事件" << std::endl;
            _engine.PauseGate().set();
            break;
        case kCmdQuickPause: {
            const Poco::JSON::Object data = args.GetDataObject();
            const std::string path = data.getValue<std::string>("weike");
            _engine.QuickPause(path, data.getValue<int>("pausetype"));
            break;
        }
        case kCmdRemoveTask:
            HttpMultiClient::GetInstance().RemoveTask(args.GetDataObject().getValue<std::string>("taskpath"));
            break;
        case kCmdUserLogin: {
            const std::string userId = args.GetDataObject().getValue<std::string>("userid");
            Log::Info("收到用户登陆", userId);
            _engine.SetLoginUser(userId);
            _engine.SetCurUser(userId);
            _engine.LoadUserTasks(userId);
            break;
        }
        case kCmdUserLogout:
            _engine.SetCurUser("");
            break;
        case kCmdUserId: {
            const std::string userId = args.GetDataObject().getValue<std::string>("userid");
            _engine.SetLoginUser(userId);
            _engine.LoadUserTasks(userId);
            break;
        }
        case kCmdJoinResponse:
            _guard.OnJoinResponse(args.GetDataObject(), senderPort);
            break;
        case kCmdQueryPortResponse:
        case kCmdPortChange:
            _guard.OnPortAnswer(args.GetDataObject(), senderPort);
            break;
        default:
            break;
    }
}
