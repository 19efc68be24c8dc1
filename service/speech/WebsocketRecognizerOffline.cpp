// Offline audio of the recognizer: while the network is lost the lesson's
// audio goes into MP3 files in the course's "offLine" folder, each listed in
// "offLine.json" and reported to the web-page client.
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/UUIDGenerator.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/log/LogFront.h"
#include "platform/TickCount.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionState.h"
#include "service/speech/OfflineAudioFile.h"
#include "service/speech/WebsocketRecognizer.h"

namespace {

constexpr std::uint32_t kQuietAfterMs = 2000;
constexpr long kRetryMs = 2000;

OfflineAudioFile& OfflineFile() {
    static OfflineAudioFile file;
    return file;
}

Poco::JSON::Object FromLocal() {
    Poco::JSON::Object data;
    data.set("from", "local");
    return data;
}

// The folder lies inside the current course folder (no "..", no link out).
bool InsideCourse(const std::string& folder) {
    const std::string course = GetCourseDir();
    if (course.empty() || folder.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(course, error);
    if (error) return false;
    const fs::path path = fs::weakly_canonical(folder, error);
    if (error) return false;
    const auto [end, at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return end == root.end();
}

}  // namespace

int WriteOfflineAudio(const void* bytes, std::uint32_t length) { return OfflineFile().Write(bytes, length); }

void WebsocketRecognizer::OnLocalNetState(bool lost) {
    if (!CaptionState::offlineAllowed || _paused) return;
    const std::uint32_t now = platform::TickCount::now();
    if (now - _startTick < kQuietAfterMs || now - _offlineEndTick < kQuietAfterMs) return;
    if (lost) {
        if (!_localOfflineNotified) {
            CaptionForwarding::SendUiNotice("offLine", 70001, FromLocal(), ServicePort);
            _localOfflineNotified = true;
            Log::Info("local Offline audio start***********");
            _retryTimer.setStartInterval(kRetryMs);
            _retryTimer.setPeriodicInterval(kRetryMs);
            _retryTimer.start(Poco::TimerCallback<WebsocketRecognizer>(*this, &WebsocketRecognizer::OnOfflineTimer));
        }
        // The next reconnect comes 2000 ms after the latest loss.
        _retryTimer.restart(kRetryMs);
        return;
    }
    if (_localOfflineNotified) {
        CaptionForwarding::SendUiNotice("onLine", 70002, FromLocal(), ServicePort);
        _localOfflineNotified = false;
        _retryTimer.stop();
        Log::Info("local Offline audio end***********");
    }
}

void WebsocketRecognizer::OnOfflineTimer(Poco::Timer&) { CaptionForwarding::PostRecognizerCode(10); }

void WebsocketRecognizer::StartOfflineAudio(std::string folder, int startTime, std::int64_t absoluteStartTime) {
    if (!InsideCourse(folder)) {
        Log::Error("offline audio folder outside the course folder refused: ", folder);
        return;
    }
    if (_offlineCount >= GetMaxOffLineCount()) {
        ++_offlineCount;
        Log::Info("Offline Audio Recording Over Limits ");
        return;
    }
    const std::string name = Poco::UUIDGenerator::defaultGenerator().createRandom().toString() + ".mp3";
    std::lock_guard lock(_offlineMutex);
    _offlineReport = Poco::JSON::Object();
    _offlineReport.set("fileName", name);
    _offlineReport.set("startTime", startTime);
    _offlineReport.set("absoluStartTime", absoluteStartTime);
    _offlineStartTime = startTime;
    try {
        Poco::File(folder).createDirectories();
    } catch (const Poco::Exception& e) {
        Log::Error("offline audio folder: ", e.displayText());
    }
    _offlinePath = folder + "/" + name;
    if (OfflineFile().Open(_offlinePath) == 0) CaptionState::offlineRecording = true;
    _startTick = platform::TickCount::now();
}

void WebsocketRecognizer::EndOfflineAudio(int endTime, std::int64_t absoluteEndTime, int) {
    if (!OfflineFile().IsOpen()) {
        Log::Info("SafeCloseFile Net err no audio file");
        return;
    }
    // Audio goes to the engine queue again before the file closes.
    CaptionState::offlineRecording = false;
    std::lock_guard lock(_offlineMutex);
    OfflineFile().Close();
    Log::Info(_offlinePath, "end");
    const int audioLength = endTime - _offlineStartTime;
    _offlineReport.set("endTime", endTime);
    _offlineReport.set("absoluEndTime", absoluteEndTime);
    _offlineReport.set("audioLength", audioLength);
    std::ostringstream line;
    _offlineReport.stringify(line);
    const std::string list = GetCourseOfflineJsonPath();
    try {
        Poco::File(Poco::Path(list).parent()).createDirectories();
    } catch (const Poco::Exception& e) {
        Log::Error("offline list folder: ", e.displayText());
    }
    std::ofstream(list, std::ios::app) << line.str() << "\n";
    CaptionForwarding::SendUiNotice("msc", 60001, _offlineReport, WebClientPort);
    _offlineMs = _offlineMs + audioLength;
    ++_offlineCount;
    _offlineEndTick = platform::TickCount::now();
    Log::Info("SafeCloseFile Net err");
}
