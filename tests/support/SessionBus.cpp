#include "tests/support/SessionBus.h"

#include <chrono>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace lumo::test {

SessionBus::SessionBus(const std::filesystem::path& folder) {
    const std::filesystem::path socket = folder / "session-bus";
    _address = "unix:path=" + socket.string();
    ChildProcess::Options options;
    options.pipeStdout = true;
    // Its warnings as root (the descriptor limit) are no test's business.
    options.stderrFile = (folder / "session-bus.log").string();
    _daemon =
        std::make_unique<ChildProcess>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                                "--address=" + _address, "--print-address=1"},
                                       options);
    // The daemon prints its address once it listens.
    std::string line;
    if (!_daemon->readLine(line, 30000) || line.rfind(_address, 0) != 0) {
        throw std::runtime_error("dbus-daemon did not come up: \"" + line + "\"");
    }
    _env = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", _address);
}

SessionBus::~SessionBus() = default;

}  // namespace lumo::test
