#pragma once

#include <string>

#include "controls/skindra/Brastel.h"
#include "controls/skindra/Control.h"
#include "controls/skindra/Export.h"

namespace skindra {

// A slider on a push button: a rounded track, the part before the position in the
// finish colour and a thumb bitmap at the position. A click sets the position; each
// new position can be sent to the window two levels up with a message of the user's.
class SKINDRA_API CSliderButton : public Control, public CErrorLog, public CMemBase {
public:
    CSliderButton();

    void InitCtrl(unsigned thumbId, const std::string& tooltip, int maximum, unsigned message, unsigned parameter);
    void SetCurPos(int value);
    int GetCurPos() const { return _position; }
    void SetRatio(float ratio);
    float GetRatio() const;
    int MaxTest() const { return _position == _maximum ? 1 : 0; }
    int MinTest() const { return _position == 0 ? 1 : 0; }
    int GetWidth() const { return GetClientRect().width(); }
    void SetBkColor(COLORREF colour) { _background = colour; }
    COLORREF GetBkColor() const { return _background; }
    void SetFinishColor(COLORREF colour) { _finish = colour; }
    COLORREF GetFinishColor() const { return _finish; }
    void SetToolTipText(const std::string& text) { _tooltip = text; }
    // Sends the notice (message, parameter, position) to the parent's parent: 0
    // without a message or without a parent, else 1.
    int SendOwerMessage();

    void OnLButtonDown(int x, int y) override;
    bool OnSetCursor() override;
    int pixelPosition() const { return _pixel; }

protected:
    void Paint(const DrawContext& dc) override;

private:
    void Fail(const wchar_t* message, int line);

    std::string _tooltip;
    COLORREF _background = RGB(255, 0, 255);
    COLORREF _finish = RGB(0, 128, 0);
    int _position = 0;
    int _pixel = 0;
    int _maximum = 0;
    Bitmap _thumb;
    unsigned _message = 0;
    unsigned _parameter = 0;
};

}  // namespace skindra
