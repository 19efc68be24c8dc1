#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "common/screen/X11Connection.h"
#include "controls/skindra/Control.h"
#include "controls/zonique/CColorRect.h"
#include "controls/zonique/Companions.h"
#include "controls/zonique/OverlayPicture.h"
#include "controls/zonique/OverlayWindow.h"
#include "platform/window/Window.h"

namespace zonique {

// The screen-area picker: a frozen, dimmed picture of the whole virtual screen on an
// overlay where a window can be clicked or a rectangle drawn inside one monitor, then
// moved and resized. Its platform window "Framix" takes the service's "startrecord"
// and, posted from the overlay's X input, the mouse and keys; its loop is the modal
// loop of InitCaptureDlg.
class CCapDlg : public platform::Window, public skindra::ControlHost {
public:
    explicit CCapDlg(lumo::screen::X11Connection& connection);
    ~CCapDlg() override;

    // Runs the picker to its end; the tracker's rectangle at that moment.
    Rect DoModal();

    void invalidate(const Rect& area) override;
    void setCursor(skindra::Cursor cursor) override;

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    void describe(Json::Value& state) const override;

private:
    struct ScreenFacts {
        Rect virtualScreen;
        std::vector<Rect> monitors;
        bool operator==(const ScreenFacts&) const = default;
    };

    void OnInitDialog();
    ScreenFacts ReadScreenFacts() const;
    void TakeSnapshot();
    void PaintDirty();
    void RepaintAll() {
        invalidate(_facts.virtualScreen.offset(-_facts.virtualScreen.left, -_facts.virtualScreen.top));
    }
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnRButtonUp();
    void OnKeyDown(platform::WParam key);
    void OnTimer(platform::WParam id);
    platform::LResult OnCopyData(const platform::CopyData* data);
    void OnCommand(int id);
    void OnSetCursor(int x, int y);
    void Hover();
    void ApplyMinimumSize();
    void DrawTrackerRect(Rect rect, bool moving);
    void SetSelection(const Rect& rect);
    void PlaceLabelAndBar(const Rect& rect, bool labelOnly = false);
    Rect MonitorRectFor(int x, int y) const;
    Rect ClampToMonitor(int x, int y) const;
    void EndDialog();

    lumo::screen::X11Connection& _connection;
    ScreenFacts _facts;
    int _primaryWidth = 0;
    int _primaryHeight = 0;
    Rect _primary;
    std::unique_ptr<OverlayPicture> _picture;
    std::unique_ptr<OverlayWindow> _overlay;
    CColorRect _tracker;
    int _anchorX = 0;
    int _anchorY = 0;
    int _state = 0;
    bool _unsettled = true;
    bool _trackerActive = false;
    Rect _monitor;
    ::Window _lastHover = 0;
    Rect _hover;
    // A move or resize of the selection from a press on it.
    bool _tracking = false;
    CColorRect::Hit _trackHit = CColorRect::hitNothing;
    int _trackX = 0;
    int _trackY = 0;
    Rect _trackStart;
    Rect _dirty;
    bool _ended = false;
    bool _closing = false;
    CToolDlg _label;
    CConfirmDlg _bar;
    CAreaDlg _hint;
    skindra::ControlInput _input;
};

}  // namespace zonique
