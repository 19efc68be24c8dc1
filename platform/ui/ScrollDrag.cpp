#include "platform/ui/ScrollDrag.h"

#include "platform/ui/Control.h"
#include "platform/ui/UIWindow.h"

namespace platform::ui {

void ScrollDrag::tick(Control& list, int x, int y) {
    if (captured()) {
        // The content follows the pointer: a move up shows later rows.
        list.setScrollPos(list.scrollPos() - (y - lastY));
        lastX = x;
        lastY = y;
        return;
    }
    const int pos = list.scrollPos();
    const bool atEnd = (delta < 0 && pos <= 0) || (delta > 0 && pos >= list.scrollRange());
    if (stepsLeft > 0 && stepCount > 0 && !atEnd) {
        const double share = static_cast<double>(stepsLeft) / stepCount;
        list.setScrollPos(pos + static_cast<int>(delta * share * share));
        if (--stepsLeft > 0) return;
    }
    delta = 0;
    stepCount = 0;
    stepsLeft = 0;
    if (UIWindow* window = list.window()) window->killControlTimer(list, kTimerId);
}

bool ScrollDrag::consume(Control& list, const ControlEvent& event) {
    if (event.type != ControlEvent::Type::Timer || event.id != kTimerId) {
        return false;
    }
    tick(list, event.x, event.y);
    return true;
}

}  // namespace platform::ui
