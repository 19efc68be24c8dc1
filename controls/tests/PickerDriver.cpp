#include "controls/tests/PickerDriver.h"

#include <gtest/gtest.h>

#include "platform/JsonFile.h"
#include "platform/window/Window.h"
#include "tests/support/WaitUntil.h"

namespace zonique::test {

std::vector<int> RectOf(const Json::Value& value) {
    std::vector<int> r;
    for (const auto& v : value) r.push_back(v.asInt());
    return r;
}

Json::Value PickerDriver::state() const {
    const platform::WindowHandle window = platform::Window::findByTitle("Framix");
    std::string dump;
    if (window == 0 || platform::Window::dumpOf(window, dump, 5000) != platform::SendStatus::Ok) return {};
    Json::Value parsed;
    std::string error;
    if (!platform::ParseJson(dump, parsed, error)) return {};
    return parsed["picker"];
}

bool PickerDriver::waitFor(const std::function<bool(const Json::Value&)>& check, int limitMs) const {
    return lumo::test::WaitUntil(
        [&] {
            const Json::Value s = state();
            return !s.isNull() && check(s);
        },
        std::chrono::milliseconds(limitMs), std::chrono::milliseconds(20));
}

bool PickerDriver::waitShown(int limitMs) {
    return waitFor([](const Json::Value& s) { return s["overlay"].asBool(); }, limitMs);
}

void PickerDriver::xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(0, _display.run(argv)) << ::testing::PrintToString(arguments);
}

void PickerDriver::drag(int x0, int y0, int x1, int y1) const {
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    xdotool({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1", "mousemove", std::to_string(mx),
             std::to_string(my), "mousemove", std::to_string(x1), std::to_string(y1), "mouseup", "1"});
}

void PickerDriver::click(int x, int y, int button) const {
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void PickerDriver::key(const std::string& name) const { xdotool({"key", name}); }

void PickerDriver::clickBar(const std::string& button) const {
    ASSERT_TRUE(waitFor([](const Json::Value& s) { return s["bar"].asBool(); })) << "the bar is not shown";
    const std::vector<int> bar = RectOf(state()["barRect"]);
    // "开始录制" at (176, 8) and "取消" at (16, 8) of the bar, 144 x 48 each.
    const int left = bar[0] + (button == "start" ? 176 : 16) + 72;
    click(left, bar[1] + 8 + 24);
}

}  // namespace zonique::test
