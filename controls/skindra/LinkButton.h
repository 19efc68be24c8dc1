#pragma once

#include <string>

#include "controls/skindra/Brastel.h"
#include "controls/skindra/Control.h"
#include "controls/skindra/Export.h"
#include "controls/skindra/TextPainter.h"

namespace skindra {

// A hyperlink-style button: its text centred over the background behind it; under
// the mouse the text grows by two points, is underlined and changes colour.
class SKINDRA_API CLinkButton : public Control, public CErrorLog, public CChangeBackBase, public CMemBase {
public:
    CLinkButton();

    void Init(const std::string& text, const std::string& tooltip);
    void SetTextColor(COLORREF& normal, COLORREF& hover);
    void SetBkColor(COLORREF colour) { _background = colour; }
    int EnableWindow(int enable) override;
    void ChangeBack() override;

    void OnMouseMove(int x, int y) override;
    void OnMouseHover() override;
    void OnMouseLeave() override;
    bool OnSetCursor() override;

    COLORREF currentColour() const { return _current; }
    const TextStyle& font() const { return _font; }
    const std::string& toolTipText() const { return _tooltip; }

protected:
    void PreSubclassWindow() override;
    void Paint(const DrawContext& dc) override;

private:
    std::string _text;
    std::string _tooltip;
    int _fontHeight = 12;
    COLORREF _normal = RGB(0, 155, 0);
    COLORREF _hover = RGB(0, 0, 155);
    COLORREF _background = RGB(255, 255, 255);
    COLORREF _current = RGB(0, 200, 0);
    TextStyle _font;
};

}  // namespace skindra
