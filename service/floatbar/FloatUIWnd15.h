#pragma once

// The floating record toolbar of displays from 96 to 144 dpi (100 % to
// 150 %): FloatUIWnd with an 80 x 90 ball, the "@15x" images and the layout
// "FloatUI@15X.xml", whose audio-source window is FloatUIWnd15_Sub. Three
// steps differ: a click on "zmt" hides the toolbar at once through its own
// state message 1250 (no 100 ms timer 1007), a recording's start always sets
// the recording panel's heights, and the opened panel is kept on the
// monitor by its top only.

#include <memory>

#include "service/floatbar/FloatUIWnd.h"
#include "service/floatbar/FloatUIWnd_Sub.h"

class FloatUIWnd15_Sub : public FloatUIWnd_Sub {
public:
    explicit FloatUIWnd15_Sub(platform::WindowHandle owner);

protected:
    std::string windowClassName() const override { return "FloatUIWnd15_Sub"; }
    std::string skinFile() const override { return "FloatUI@15X_Sub.xml"; }
};

class FloatUIWnd15 : public FloatUIWnd {
public:
    // `dpi` chooses the menu's layout.
    FloatUIWnd15(platform::WindowHandle owner, int dpi);

    // The start-up DPIs this toolbar serves.
    static bool Serves(int dpi) { return dpi >= 96 && dpi <= 144; }

protected:
    std::string windowClassName() const override { return "FloatUIWnd15"; }
    std::string skinFile() const override { return "FloatUI@15X.xml"; }
    std::unique_ptr<FloatUIWnd_Sub> CreateSourceWindow() override;
    void OnCaptionPanelClick() override;
    void SetRecordStartHeights() override;
    int PanelTop(int bottom, int height, const MonitorRect& monitor) const override;
};

// The one toolbar of the start-up DPI, hidden by the caller: FloatUIWnd15
// from 96 to 144 dpi, FloatUIWnd below and above. Throws
// platform::ui::LayoutError when its layout cannot be built.
std::unique_ptr<FloatUIWnd> MakeFloatToolbar(platform::WindowHandle owner, int dpi);
