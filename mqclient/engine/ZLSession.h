#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "mqclient/engine/ZLRingBuffer.h"
#include "mqclient/engine/ZLSocket.h"

namespace ZELK {

class ZLConnection;

// The receive record of one logged-in connection: the bytes read and not yet
// cut into frames. The connection's read completions are its only writer,
// the detection thread its only reader.
class ZLSession {
public:
    static constexpr int kInputCapacity = 1000000;

    // A session without a socket (nullptr) has handle -1: the stop marker.
    ZLSession(std::shared_ptr<ZLSocket> socket, bool alive);
    ~ZLSession();
    ZLSession(const ZLSession&) = delete;
    ZLSession& operator=(const ZLSession&) = delete;

    // 0, or 11 when the bytes do not fit (nothing is stored then).
    int append(const char* bytes, int count);
    // 0, or 12 when fewer than count bytes are held.
    int take(char* destination, int count);
    ZLRingBuffer& input() { return _input; }

    // Closes the socket (once, shared with the connection) and clears alive.
    void close();

    int getSocketHandle() const { return _socket ? _socket->handle() : -1; }
    // The connection that answers go out on; it outlives its session's use
    // of it.
    ZLConnection* getConnection() const { return _connection.load(); }
    void setConnection(ZLConnection* connection) { _connection = connection; }
    // Set by the connection before the session is shared.
    const std::string& getClientId() const { return _clientId; }
    void setClientId(const std::string& clientId) { _clientId = clientId; }
    bool isAlive() const { return _alive.load(); }
    void setAlive(bool alive) { _alive = alive; }
    bool isStopMarker() const { return _stopMarker; }
    void setStopMarker(bool stopMarker) { _stopMarker = stopMarker; }

    // Scratch of the detector: the frame being cut out, kept between calls so
    // that ordinary frames need no allocation.
    std::string& frameScratch() { return _frameScratch; }

private:
    std::atomic<ZLConnection*> _connection{nullptr};
    std::string _clientId;
    std::shared_ptr<ZLSocket> _socket;
    std::atomic<bool> _alive;
    ZLRingBuffer _input{kInputCapacity};
    bool _stopMarker = false;
    std::string _frameScratch;
};

}  // namespace ZELK
