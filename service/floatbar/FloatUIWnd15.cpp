#include "service/floatbar/FloatUIWnd15.h"

FloatUIWnd15_Sub::FloatUIWnd15_Sub(platform::WindowHandle owner) : FloatUIWnd_Sub(owner, 1, Deferred{}) { Create(); }

FloatUIWnd15::FloatUIWnd15(platform::WindowHandle owner, int dpi)
    : FloatUIWnd(owner, ToolbarMetrics::For150Percent(), dpi) {
    Create();
}

std::unique_ptr<FloatUIWnd_Sub> FloatUIWnd15::CreateSourceWindow() {
    return std::make_unique<FloatUIWnd15_Sub>(handle());
}

// The toolbar hides through its own state message, as the main window's
// would hide it, sized to the ball at the right edge of its monitor.
void FloatUIWnd15::OnCaptionPanelClick() {
    auto state = std::make_unique<ToolbarDisplayState>(ToolbarDisplayState{false, BallStateNow(), ReportMonitor()});
    platform::Window::postPayload(handle(), kBallState, state);
    SendMenuItem("expandzm");
    SetShown(false);
}

void FloatUIWnd15::SetRecordStartHeights() {
    SetHeights(NoCaption() ? Metrics().recordRelateNoCaption : Metrics().recordRelateCaption, Metrics().recordBk);
}

int FloatUIWnd15::PanelTop(int bottom, int height, const MonitorRect& monitor) const {
    int top = bottom - height;
    if (top < monitor.top) {
        top = monitor.top;
        if (top + height > monitor.bottom) top = monitor.bottom - height;
    }
    return top;
}

std::unique_ptr<FloatUIWnd> MakeFloatToolbar(platform::WindowHandle owner, int dpi) {
    if (FloatUIWnd15::Serves(dpi)) return std::make_unique<FloatUIWnd15>(owner, dpi);
    return std::make_unique<FloatUIWnd>(owner, dpi);
}
