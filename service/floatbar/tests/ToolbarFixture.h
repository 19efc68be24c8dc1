#pragma once

// A floating toolbar in this process under a private X server: its program
// folder with the skin, a main window that records the names (1145) and
// command ids (1229) the toolbar gives it, the web page's UDP socket, and a
// tick count the test moves.
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/TickCount.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "service/floatbar/FloatUIWnd15.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace lumo::test {

// The main window as the toolbar meets it.
class OwnerWindow : public platform::Window {
public:
    OwnerWindow() { create("Velmaro", "Lumora"); }
    ~OwnerWindow() override {
        if (exists()) destroy();
    }

    std::vector<std::string> names;  // 1145, in order
    std::vector<int> commands;       // 1229, in order

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id == FloatUIWnd::kMenuItem) {
            const auto* name = handedOver<std::string>();
            names.push_back(name != nullptr ? *name : "(none)");
        } else if (id == FloatUIWnd::kClientCommand) {
            commands.push_back(static_cast<int>(wParam));
        }
        return Window::handleMessage(id, wParam, lParam);
    }
};

class ToolbarFixture {
public:
    ToolbarFixture() {
        std::filesystem::copy(SourceDir() / "skin", program.file("skin"), std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
        WebClientPort = webClient.port();
        platform::TickCount::setSource([this] { return ticks; });
    }
    ~ToolbarFixture() {
        platform::TickCount::setSource(nullptr);
        platform::ui::SkinFiles::setInstanceFolder({});
        WebClientPort = 55885;
    }

    // The toolbar of `dpi`: the 150 % toolbar from 96 to 144 dpi.
    std::unique_ptr<FloatUIWnd> Make(int dpi) { return MakeFloatToolbar(owner.handle(), dpi); }

    // A toolbar of `dpi` shown in `state`, collapsed to its ball, clicks accepted.
    std::unique_ptr<FloatUIWnd> ShownAt(int dpi, int state) {
        auto toolbar = Make(dpi);
        PostState(*toolbar, true, state);
        Advance();
        return toolbar;
    }
    // Clicks a control that opens a panel and lets the animation end; false
    // when the click or the wait failed.
    bool Unfold(FloatUIWnd& toolbar, const char* control = "uisingle") {
        if (!toolbar.click(control)) return false;
        const bool done = Pump([&] { return !Dump(toolbar)["floatbar"]["animating"].asBool(); });
        Advance();
        return done;
    }

    // Moves the toolbar's clock past the click gap (and any further time).
    void Advance(std::uint64_t ms = 300) { ticks += ms; }

    static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return lumo::test::Pump(done, limit);
    }
    static void Drain() { lumo::test::Drain(); }

    // Message 1250 as the main window posts it.
    static void PostState(FloatUIWnd& toolbar, bool show, int type, int value = -1) {
        auto state = std::make_unique<ToolbarDisplayState>(ToolbarDisplayState{show, type, value});
        platform::Window::postPayload(toolbar.handle(), FloatUIWnd::kBallState, state);
        Drain();
    }

    static Json::Value Dump(const platform::Window& window) { return ParseDump(window.dumpState()); }
    static Json::Value Control(const Json::Value& dump, const std::string& name) { return ControlOf(dump, name); }
    static Json::Value Control(const platform::Window& window, const std::string& name) {
        return ControlOf(Dump(window), name);
    }
    static int Attribute(const platform::Window& window, const std::string& name, const std::string& attribute) {
        return NumberAttribute(Control(window, name), attribute);
    }
    static bool Shown(const platform::Window& window, const std::string& name) {
        return Control(window, name)["shown"].asBool();
    }

    // The next report to the web page, parsed; null value when none came.
    Json::Value NextReport(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto text = webClient.next(limit);
        Json::Value report;
        if (text) Json::Reader().parse(*text, report);
        return report;
    }

    XvfbDisplay display{1920, 1080};
    ProgramFolder program;
    LoopbackSocket webClient;
    OwnerWindow owner;
    std::uint64_t ticks = 1'000'000;
};

}  // namespace lumo::test
