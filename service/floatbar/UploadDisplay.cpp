#include "service/floatbar/UploadDisplay.h"

#include <Poco/JSON/Object.h>

#include <cstdint>

#include "common/log/LogFront.h"
#include "service/core/LocalNotice.h"
#include "service/core/processes/PeerPorts.h"

namespace {

// The 1246 state bits: nothing runs; something runs or waits; all ended.
constexpr platform::LParam kNoneRunningBit = 1;
constexpr platform::LParam kPendingBit = 1 << 8;
constexpr int kAllEndedShift = 12;

// The ring shows small percentages as a full circle.
int RingValue(int percent) { return percent > 24 ? percent : 360; }

}  // namespace

void UploadDisplay::SetUploadStatus(int value, const std::string& userId) {
    _value = value;
    const bool uploading = value != 100 && value != -100;
    if (_uploadingReported.exchange(uploading) == uploading) return;
    Poco::JSON::Object data;
    data.set("uploadStatus", uploading);
    data.set("uploadUserId", userId);
    NotifyPeer(WebClientPort, "uploadStatus", 60009, data);
}

void UploadDisplay::HideIndicators() {
    for (const char* name : {"ringf", "progress1", "ringf_single", "progress1_single"}) _controls.Hide(name);
}

void UploadDisplay::ShowPercent(const char* ring, const char* progress) {
    _controls.C(ring)->setAttribute("value", std::to_string(RingValue(_percent)));
    _controls.C(progress)->setAttribute("value", std::to_string(_percent));
    _controls.Show(progress);
    if (!_paused) _controls.Hide(ring);
}

bool UploadDisplay::OnProgress(platform::WParam percent, platform::LParam bits, int height, int ballHeight) {
    // The list counts chunks in 64 bits; a percent outside 0-100 is no percent.
    if (percent > 100) {
        Log::Warning("toolbar: upload percent ", static_cast<unsigned long long>(percent), " taken as 100");
        percent = 100;
    }
    _paused = (bits & kNoneRunningBit) != 0;
    const bool expanded = height > ballHeight;
    if ((bits & kPendingBit) == 0) {
        _percent = 0;
        if ((static_cast<std::uint64_t>(bits) >> kAllEndedShift) == 1) {
            _controls.C("progress1")->setAttribute("value", "100");
            _controls.C("progress1_single")->setAttribute("value", "100");
            _controls.Show(height < 61 ? "progress1_single" : "progress1");
        }
        return true;
    }
    _percent = static_cast<int>(percent);
    for (const char* bar : {"progress1", "progress1_single"}) {
        _controls.C(bar)->setAttribute("value", std::to_string(_percent));
    }
    _controls.Show("progress1", expanded);
    _controls.Show("progress1_single", !expanded);
    _controls.Hide("ringf");
    _controls.Hide("ringf_single");
    if (!_paused) _controls.Show(expanded ? "ringf" : "ringf_single");
    for (const char* ring : {"ringf", "ringf_single"}) {
        _controls.C(ring)->setAttribute("value", std::to_string(RingValue(_percent)));
    }
    return false;
}

void UploadDisplay::OnTipTimer() {
    if ((_controls.C("progress1")->isVisible() || _controls.C("progress1_single")->isVisible()) && !_paused) {
        _controls.C("uisingle")->setToolTip("正在上传文件");
        return;
    }
    _controls.C("uisingle")->setToolTip("");
    _controls.Hide("ringf");
    _controls.Hide("ringf_single");
    SetUploadStatus(100, "");
}

void UploadDisplay::Describe(Json::Value& bar) const {
    bar["uploadPercent"] = _percent;
    bar["uploadPaused"] = _paused;
    bar["uploadValue"] = _value.load();
}
