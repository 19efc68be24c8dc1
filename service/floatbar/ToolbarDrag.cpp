#include "service/floatbar/ToolbarDrag.h"

void ToolbarDrag::Track(const platform::Rect& place, platform::LParam point) {
    _cursorX = place.x + platform::PointParamX(point);
    _cursorY = place.y + platform::PointParamY(point);
}

void ToolbarDrag::Press(const platform::Rect& place, platform::LParam point) {
    _buttonDown = true;
    Track(place, point);
    _downX = _cursorX;
    _downY = _cursorY;
    _offsetX = platform::PointParamX(point);
    _offsetY = platform::PointParamY(point);
}
