#pragma once

// What the floating toolbar's benchmarks share: percentiles, a bounded
// wait, and Velmaro run from a temp folder of its own under a private X
// server of a DPI (or with no display at all), its toolbar shown in a ball
// state.

#include <Poco/Net/DatagramSocket.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "platform/window/Window.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace lumo::bench {

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return lumo::test::WaitUntil(done, limit, std::chrono::milliseconds(1));
}

// The folder, its XDG variables and the X server come first; Start() then
// runs the service, so that what the caller sets up between (a PulseAudio
// server and its variables) reaches it.
class ToolbarService {
public:
    // Under a private X server whose resources give the DPI.
    explicit ToolbarService(int dpi) : _tempRoot("floatbar-bench"), _root(_tempRoot.path()) {
        _display.emplace(1920, 1080);
        std::ofstream(_root / "resources") << "Xft.dpi: " << dpi << "\n";
        _display->run({"xrdb", "-nocpp", "-merge", (_root / "resources").string()});
    }
    // Without any display: the windows live on their model alone (at 96 dpi).
    struct Headless {};
    explicit ToolbarService(Headless) : _tempRoot("floatbar-bench"), _root(_tempRoot.path()) {
        if (const char* display = ::getenv("DISPLAY")) _oldDisplay = display;
        ::unsetenv("DISPLAY");
    }
    ~ToolbarService() {
        if (_service) _service->stop(SIGTERM, 20000);
        if (_oldDisplay) ::setenv("DISPLAY", _oldDisplay->c_str(), 1);
    }

    const std::filesystem::path& root() const { return _root; }
    const std::string& outputFile() const { return _options.stdoutFile; }
    platform::WindowHandle toolbar() const { return _toolbar; }
    pid_t servicePid() const { return _service ? _service->pid() : -1; }

    // Starts Velmaro and shows its toolbar in `state`; false, with a line
    // on standard error, when it does not come.
    bool Start(int state) {
        namespace fs = std::filesystem;
        const fs::path program = _root / "program";
        fs::create_directories(program);
        fs::copy_file(lumo::test::BinDir() / "Velmaro", program / "Velmaro");
        fs::copy(lumo::test::BinDir() / "skin", program / "skin", fs::copy_options::recursive);
        std::ofstream(program / "vlm.ini") << "[Logger]\r\nLevel=2\r\n";
        _options.stdoutFile = (_root / "velmaro.out").string();
        _options.stderrFile = _options.stdoutFile;
        _options.workingDir = program;
        _service = std::make_unique<lumo::test::ChildProcess>(std::vector<std::string>{(program / "Velmaro").string()},
                                                              _options);
        using namespace std::chrono_literals;
        std::optional<std::uint32_t> port;
        // From 96 to 144 dpi (and so without a display) the toolbar is the 150 % one.
        WaitFor(
            [&] {
                _toolbar = platform::Window::findByClass("FloatUIWnd");
                if (_toolbar == 0) _toolbar = platform::Window::findByClass("FloatUIWnd15");
                return _toolbar != 0;
            },
            30s);
        WaitFor([&] { return (port = platform::Registry().dword("Software\\lumo", "LUMOPORT")).has_value(); }, 30s);
        if (_toolbar == 0 || !port) {
            std::fprintf(stderr, "the service did not start (see %s)\n", _options.stdoutFile.c_str());
            return false;
        }
        // The port is published before the dispatcher listens: asked again until the ball shows.
        Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), false);
        const std::string show = R"({"req":"float","id":1,"data":{"status":)" + std::to_string(state) +
                                 R"(,"isShow":true,"zmPosition":-1}})";
        const bool shown = WaitFor(
            [&] {
                socket.sendTo(show.data(), static_cast<int>(show.size()),
                              Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(*port)));
                std::this_thread::sleep_for(200ms);
                platform::WindowPlacement place;
                return platform::Window::placementOf(_toolbar, place) == platform::SendStatus::Ok && place.visible;
            },
            30s);
        if (!shown) std::fprintf(stderr, "the toolbar did not show (see %s)\n", _options.stdoutFile.c_str());
        return shown;
    }

    // Options for the other programs a benchmark starts: quiet, into the service's output file.
    const lumo::test::ChildProcess::Options& quiet() const { return _options; }

private:
    lumo::test::TempRoot _tempRoot;  // first: the folder and its XDG variables outlive the rest
    const std::filesystem::path _root;
    std::optional<lumo::test::XvfbDisplay> _display;
    std::optional<std::string> _oldDisplay;  // DISPLAY before a headless run
    platform::WindowHandle _toolbar = 0;
    lumo::test::ChildProcess::Options _options;
    std::unique_ptr<lumo::test::ChildProcess> _service;
};

}  // namespace lumo::bench
