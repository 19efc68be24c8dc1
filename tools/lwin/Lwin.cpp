// lwin: finds the windows of the user's processes and posts or sends them
// messages, for tests and for peers written in any language.
//
//   lwin list
//   lwin post TARGET MESSAGE [WPARAM [LPARAM]]
//   lwin send [--timeout MS] TARGET MESSAGE [WPARAM [LPARAM]]
//   lwin copydata [--timeout MS] [--id N] TARGET TEXT
//   lwin dump [--timeout MS] TARGET
//   lwin click [--timeout MS] TARGET CONTROL
//   lwin rect [--timeout MS] TARGET
//
// TARGET is a window title or class name (titles are looked for first) or a
// handle written 0x...; numbers are decimal or 0x-hex. "list" prints one
// line per window: handle, process id, class and title, tab-separated.
// "send" and "copydata" print the handler's result; "copydata" sends the
// text followed by a zero byte. "dump" prints the window and its controls
// as one line of JSON; "click" clicks the control of that name on the
// window's thread (it fails when the window has no such control shown);
// "rect" prints the window's place, whether it is visible, topmost and the
// one with the focus ("active"), and its place in the z-order counted from
// the top (0), as one line of JSON.
// Exit codes: 0 done, 1 usage, 2 no such window, 3 timed out, 4 failed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace {

using platform::Window;

enum Exit { kDone = 0, kUsage = 1, kNoWindow = 2, kTimedOut = 3, kFailed = 4 };

int Usage() {
    std::fprintf(stderr,
                 "usage: lwin list\n"
                 "       lwin post TARGET MESSAGE [WPARAM [LPARAM]]\n"
                 "       lwin send [--timeout MS] TARGET MESSAGE [WPARAM [LPARAM]]\n"
                 "       lwin copydata [--timeout MS] [--id N] TARGET TEXT\n"
                 "       lwin dump [--timeout MS] TARGET\n"
                 "       lwin click [--timeout MS] TARGET CONTROL\n"
                 "       lwin rect [--timeout MS] TARGET\n");
    return kUsage;
}

bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE) {
        value = static_cast<long long>(std::strtoull(text.c_str(), &end, 0));
    }
    return *end == '\0';
}

platform::WindowHandle FindTarget(const std::string& target) {
    long long handle;
    if (target.rfind("0x", 0) == 0 && ParseNumber(target, handle)) {
        return Window::isWindow(static_cast<platform::WindowHandle>(handle))
                   ? static_cast<platform::WindowHandle>(handle)
                   : 0;
    }
    const auto byTitle = Window::findByTitle(target);
    return byTitle != 0 ? byTitle : Window::findByClass(target);
}

// The exit code of a finished request; prints why it failed.
int Outcome(platform::SendStatus status) {
    switch (status) {
        case platform::SendStatus::Ok:
            return kDone;
        case platform::SendStatus::NoWindow:
            std::fprintf(stderr, "lwin: the window is gone\n");
            return kNoWindow;
        case platform::SendStatus::TimedOut:
            std::fprintf(stderr, "lwin: timed out\n");
            return kTimedOut;
        case platform::SendStatus::Failed:
            break;
    }
    std::fprintf(stderr, "lwin: failed\n");
    return kFailed;
}

int Report(const platform::SendResult& result) {
    if (result.ok()) {
        std::printf("%lld\n", static_cast<long long>(result.result));
    }
    return Outcome(result.status);
}

int PrintRect(platform::WindowHandle window, int timeoutMs) {
    platform::WindowPlacement p;
    const auto status = Window::placementOf(window, p, timeoutMs);
    if (status != platform::SendStatus::Ok) {
        return Outcome(status);
    }
    const auto stack = Window::zOrder();
    const auto at = std::find(stack.begin(), stack.end(), window);
    const long z = at == stack.end() ? -1 : static_cast<long>(at - stack.begin());
    const bool active = Window::foreground() == window;
    std::printf(
        "{\"active\":%s,\"height\":%d,\"topmost\":%s,\"visible\":%s,\"width\":%d,\"x\":%d,\"y\":%d,\"z\":%ld}\n",
        active ? "true" : "false", p.rect.height, p.topmost ? "true" : "false", p.visible ? "true" : "false",
        p.rect.width, p.rect.x, p.rect.y, z);
    return kDone;
}

int Run(std::vector<std::string> args) {
    if (args.empty()) return Usage();
    const std::string command = args.front();
    args.erase(args.begin());

    if (command == "list") {
        for (const auto& w : Window::list()) {
            std::printf("0x%016llx\t%d\t%s\t%s\n", static_cast<unsigned long long>(w.handle), static_cast<int>(w.pid),
                        w.className.c_str(), w.title.c_str());
        }
        return kDone;
    }

    long long timeoutMs = -1;
    long long copyId = 0;
    while (!args.empty() && args.front().rfind("--", 0) == 0) {
        if (args.size() < 2) return Usage();
        long long* option = args[0] == "--timeout" ? &timeoutMs : args[0] == "--id" ? &copyId : nullptr;
        if (option == nullptr || !ParseNumber(args[1], *option)) return Usage();
        args.erase(args.begin(), args.begin() + 2);
    }
    // How many arguments each command takes after its options, TARGET first.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> kArguments = {
        {"post", {2, 4}}, {"send", {2, 4}}, {"copydata", {2, 2}}, {"dump", {1, 1}}, {"click", {2, 2}}, {"rect", {1, 1}},
    };
    const auto arguments = kArguments.find(command);
    if (arguments == kArguments.end() || args.size() < arguments->second.first ||
        args.size() > arguments->second.second) {
        return Usage();
    }
    const auto window = FindTarget(args[0]);
    if (window == 0) {
        std::fprintf(stderr, "lwin: no window \"%s\"\n", args[0].c_str());
        return kNoWindow;
    }

    const int timeout = static_cast<int>(timeoutMs);
    if (command == "rect") return PrintRect(window, timeout);
    if (command == "dump") {
        std::string json;
        const auto status = Window::dumpOf(window, json, timeout);
        if (status == platform::SendStatus::Ok) std::printf("%s\n", json.c_str());
        return Outcome(status);
    }
    if (command == "click") {
        bool clicked = false;
        const auto status = Window::clickOn(window, args[1], clicked, timeout);
        if (status != platform::SendStatus::Ok) return Outcome(status);
        if (clicked) return kDone;
        std::fprintf(stderr, "lwin: no control \"%s\" to click\n", args[1].c_str());
        return kFailed;
    }
    if (command == "copydata") {
        const std::string bytes = args[1] + '\0';
        return Report(Window::sendCopyData(window, 0, static_cast<platform::WParam>(copyId), bytes, timeout));
    }

    long long numbers[3] = {0, 0, 0};
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!ParseNumber(args[i], numbers[i - 1])) return Usage();
    }
    const auto message = static_cast<platform::MessageId>(numbers[0]);
    const auto wParam = static_cast<platform::WParam>(numbers[1]);
    const auto lParam = static_cast<platform::LParam>(numbers[2]);
    if (command == "post") {
        if (Window::postMessage(window, message, wParam, lParam)) return kDone;
        std::fprintf(stderr, "lwin: not posted\n");
        return Window::isWindow(window) ? kFailed : kNoWindow;
    }
    if (command == "send") {
        return Report(Window::sendMessage(window, message, wParam, lParam, timeout));
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lwin: %s\n", e.what());
        return kFailed;
    }
}
