#include "service/floatbar/MonitorTable.h"

namespace {

bool Holds(const MonitorRect& m, int x, int y) { return m.left <= x && x < m.right && m.top <= y && y < m.bottom; }

}  // namespace

void MonitorTable::Refresh() {
    std::size_t primary = 0;
    Assign(_display.monitors(&primary), primary);
}

void MonitorTable::Assign(const std::vector<MonitorRect>& monitors, std::size_t primary) {
    _monitors.assign(monitors.begin(),
                     monitors.begin() + static_cast<std::ptrdiff_t>(std::min(monitors.size(), kCapacity)));
    _primary = primary < _monitors.size() ? primary : 0;
}

MonitorRect MonitorTable::At(int index) const {
    if (index < 0 || index >= Count()) return {};
    return _monitors[static_cast<std::size_t>(index)];
}

int MonitorTable::IndexAt(int x, int y) const {
    for (int i = 0; i < Count(); ++i) {
        if (Holds(_monitors[static_cast<std::size_t>(i)], x, y)) return i;
    }
    return Count();
}

int MonitorTable::IndexHoldingHorizontally(const platform::Rect& window) const {
    for (int i = 0; i < Count(); ++i) {
        const MonitorRect& m = _monitors[static_cast<std::size_t>(i)];
        if (m.left <= window.x && m.right > window.x + window.width) return i;
    }
    return Count();
}

int MonitorTable::IndexHolding(const platform::Rect& window) const {
    for (int i = 0; i < Count(); ++i) {
        const MonitorRect& m = _monitors[static_cast<std::size_t>(i)];
        if (window.x >= m.left && window.x + window.width <= m.right && window.y >= m.top &&
            window.y + window.height <= m.bottom) {
            return i;
        }
    }
    return Count();
}
