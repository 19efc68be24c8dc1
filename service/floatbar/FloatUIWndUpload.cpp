// Message 1246 on the toolbar: the upload display (UploadDisplay) shows
// only while no recording runs.
#include "service/floatbar/FloatUIWnd.h"

void FloatUIWnd::OnUploadProgress(platform::WParam percent, platform::LParam bits) {
    if (_ballState == kLoggedOut || _ballState == kRecording || _ballState == kPaused) {
        _upload.HideIndicators();
        return;
    }
    if (_upload.OnProgress(percent, bits, rect().height, _metrics.ballHeight)) setTimer(kHideProgressTimer, 300);
}
