#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/window/Messages.h"

namespace ZELK {
class zelk_client;
}
class MsgCallback;

// The service's link to the local message-queue server: the client of
// Zelkcli with the service's callback and its configuration file. Init runs
// once; the other operations may run on any thread. The client's threads
// end with this object.
class MqConnection {
public:
    // The service's configuration of the client: "config/config.xml" in
    // the program's folder.
    static std::string ConfigPath();

    explicit MqConnection(std::string configPath);
    ~MqConnection();
    MqConnection(const MqConnection&) = delete;
    MqConnection& operator=(const MqConnection&) = delete;

    // Creates the client and its callback, binds the gateway bridge, and
    // starts the log-in; false, logged, when the client cannot start or the
    // log-in cannot be started. Messages go to `window` as message 1231;
    // the gateway's calls to the service's own UDP port `servicePort`.
    bool Init(platform::WindowHandle window, int servicePort);
    // The client library's text of an error code.
    static std::string ErrorText(int code);
    // Logs the client out; after it the connection is no longer used.
    void Logout();
    // Logged in, and not logged out since.
    bool IsLogin() const;
    void RequestPenStatus();
    // Asks for the stored messages of the topic, which arrive as other
    // messages do; nothing while not logged in. Returns the topic.
    std::string GetPersistentTopicMsgs(const std::string& topic);

private:
    const std::string _configPath;
    mutable std::mutex _mutex;
    std::unique_ptr<MsgCallback> _callback;      // guarded by _mutex; outlives the client's threads
    std::unique_ptr<ZELK::zelk_client> _client;  // guarded by _mutex
    bool _started = false;                       // guarded by _mutex: init succeeded, fini is due
    bool _loggedOut = false;                     // guarded by _mutex
};
