#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace lumo::test {

class ChildProcess;

// A private D-Bus session bus for one test: `dbus-daemon --session` on a
// socket of its own in `folder`, named by DBUS_SESSION_BUS_ADDRESS while the
// object lives. The constructor returns once the bus answers; the
// destructor stops and reaps the daemon, also when the test fails.
class SessionBus {
public:
    // Throws std::runtime_error when the daemon does not come up.
    explicit SessionBus(const std::filesystem::path& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return _address; }

private:
    std::string _address;
    std::unique_ptr<ChildProcess> _daemon;
    std::unique_ptr<ScopedEnv> _env;
};

}  // namespace lumo::test
