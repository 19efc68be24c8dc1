#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/XvfbDisplay.h"

namespace zonique::test {

// A picker on the screen of a test: its window "Framix" read through its dump, the
// pointer and keys driven with xdotool as a user would.
class PickerDriver {
public:
    explicit PickerDriver(lumo::test::XvfbDisplay& display) : _display(display) {}

    // Waits until the overlay shows (true) or until the picker is gone (false).
    bool waitShown(int limitMs = 20000);
    // The picker's state ("picker" of its dump); null when it is gone.
    Json::Value state() const;
    // Waits until `check` holds for the state; the last state seen.
    bool waitFor(const std::function<bool(const Json::Value&)>& check, int limitMs = 10000) const;

    void xdotool(const std::vector<std::string>& arguments) const;
    void drag(int x0, int y0, int x1, int y1) const;
    void click(int x, int y, int button = 1) const;
    void key(const std::string& name) const;
    // Clicks a button of the confirmation bar: "start" or "cancel".
    void clickBar(const std::string& button) const;

private:
    lumo::test::XvfbDisplay& _display;
};

// [l, t, r, b] of a rectangle in a dump.
std::vector<int> RectOf(const Json::Value& value);

}  // namespace zonique::test
