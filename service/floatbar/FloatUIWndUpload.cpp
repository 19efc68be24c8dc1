// The upload display: the progress and rings on the panel and the ball,
// the ball's tooltip while an upload runs, and the "uploadStatus" report to
// the web page.
#include <Poco/JSON/Object.h>

#include "service/core/LocalNotice.h"
#include "service/core/processes/PeerPorts.h"
#include "service/floatbar/FloatUIWnd.h"
#include "service/log/ServiceLog.h"

namespace {

// The 1246 state bits: nothing runs; something runs or waits; all ended.
constexpr platform::LParam kNoneRunningBit = 1;
constexpr platform::LParam kPendingBit = 1 << 8;
constexpr int kAllEndedShift = 12;

// The ring shows small percentages as a full circle.
int RingValue(int percent) { return percent > 24 ? percent : 360; }

}  // namespace

void FloatUIWnd::SetUploadStatus(int value, const std::string& userId) {
    _uploadValue = value;
    const bool uploading = value != 100 && value != -100;
    if (_uploadingReported.exchange(uploading) == uploading) return;
    Poco::JSON::Object data;
    data.set("uploadStatus", uploading);
    data.set("uploadUserId", userId);
    NotifyPeer(WebClientPort, "uploadStatus", 60009, data);
}

void FloatUIWnd::HideUploadIndicators() {
    for (const char* name : {"ringf", "progress1", "ringf_single", "progress1_single"}) Hide(name);
}

void FloatUIWnd::ShowUploadPercent(const char* ring, const char* progress) {
    C(ring)->setAttribute("value", std::to_string(RingValue(_uploadPercent)));
    C(progress)->setAttribute("value", std::to_string(_uploadPercent));
    Show(progress);
    if (!_uploadPaused) Hide(ring);
}

void FloatUIWnd::OnUploadProgress(platform::WParam percent, platform::LParam bits) {
    if (_ballState == kLoggedOut || _ballState == kRecording || _ballState == kPaused) {
        HideUploadIndicators();
        return;
    }
    // The list counts chunks in 64 bits; a percent outside 0-100 is no percent.
    if (percent > 100) {
        ServiceLog::Warning("toolbar: upload percent ", static_cast<unsigned long long>(percent), " taken as 100");
        percent = 100;
    }
    _uploadPaused = (bits & kNoneRunningBit) != 0;
    const bool expanded = rect().height > _metrics.ballHeight;
    if ((bits & kPendingBit) == 0) {
        _uploadPercent = 0;
        if ((static_cast<std::uint64_t>(bits) >> kAllEndedShift) == 1) {
            C("progress1")->setAttribute("value", "100");
            C("progress1_single")->setAttribute("value", "100");
            Show(rect().height < 61 ? "progress1_single" : "progress1");
        }
        _progressShown = false;
        setTimer(kHideProgressTimer, 300);
        return;
    }
    _progressShown = true;
    _uploadPercent = static_cast<int>(percent);
    for (const char* bar : {"progress1", "progress1_single"}) {
        C(bar)->setAttribute("value", std::to_string(_uploadPercent));
    }
    Show("progress1", expanded);
    Show("progress1_single", !expanded);
    Hide("ringf");
    Hide("ringf_single");
    if (!_uploadPaused) Show(expanded ? "ringf" : "ringf_single");
    for (const char* ring : {"ringf", "ringf_single"}) {
        C(ring)->setAttribute("value", std::to_string(RingValue(_uploadPercent)));
    }
}

void FloatUIWnd::OnUploadTipTimer() {
    if ((C("progress1")->isVisible() || C("progress1_single")->isVisible()) && !_uploadPaused) {
        C("uisingle")->setToolTip("正在上传文件");
        return;
    }
    C("uisingle")->setToolTip("");
    Hide("ringf");
    Hide("ringf_single");
    SetUploadStatus(100, "");
}
