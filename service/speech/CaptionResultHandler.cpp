#include "service/speech/CaptionResultHandler.h"

#include <Poco/JSON/Object.h>
#include <Poco/Timestamp.h>

#include "common/log/LogFront.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventArgs.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/Recognizer.h"

CaptionResultHandler::CaptionResultHandler(Recognizer& recognizer, std::function<std::int64_t()> recordTime)
    : _recognizer(recognizer), _recordTime(std::move(recordTime)) {}

void CaptionResultHandler::OnRecognizerResult(const void*, RecognizerResultEventArgs& args) {
    try {
        const int code = args.GetErrorCode();
        if (code != 0) {
            if (code == 800004) return;
            if (_recognizer.HandleError(code)) return;
            if (args.GetResult().empty()) {
                Log::Info("recognizer code ", code, " left without a caption");
                return;
            }
        }
        std::int64_t absolute = Poco::Timestamp().epochMicroseconds() / 1000;
        if (absolute > 1000) absolute -= 1000;
        Poco::JSON::Object data;
        data.set("result", args.GetResult());
        data.set("time", _recordTime ? _recordTime() : 0);
        data.set("absulateTime", absolute);
        CaptionForwarding::SendUiNotice("msc", 60001, data, WebClientPort);
    } catch (...) {
        // A result that cannot be forwarded is lost; the forwarding thread
        // goes on with the next.
    }
}
