#pragma once

#include <atomic>
#include <memory>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"

class CGuardTipWnd;

// The first-use hint beside the floating ball (CGuardTipWnd): the built-in
// guide that message 1228 shows at a point, and the web page's own texts
// ("guidTip"). The one tip is made by InitApp, hidden, and closed by the
// shutdown steps.
//
// Create, Close and ShowGuide run on the UI thread; OnGuidTip on the UDP
// receive thread (it stores the text, posts and places the window).
class GuideTip {
public:
    GuideTip();
    ~GuideTip();
    GuideTip(const GuideTip&) = delete;
    GuideTip& operator=(const GuideTip&) = delete;

    void Create(platform::WindowHandle owner);
    void Close();
    // CloseChildWindows: the tip is hidden (any thread).
    void Hide();

    // Message 1228: the guide's first step, shown with the focus at
    // (x + 10, y - 100).
    void ShowGuide(int x, int y);
    // "guidTip" {"msg": URL-encoded UTF-8, "x", "y", "isExistNext"}, all
    // optional but "x" and "y" go together: the text at (x, y).
    bool OnGuidTip(const UDPEventArgs& args);

private:
    CGuardTipWnd* Live() const;
    void PlaceAt(CGuardTipWnd& tip, int x, int y) const;

    std::unique_ptr<CGuardTipWnd> _owned;
    std::atomic<CGuardTipWnd*> _tip{nullptr};
};
