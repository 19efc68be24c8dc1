#include "mqclient/engine/ZLSession.h"

#include "mqclient/zelk_errors.h"

namespace ZELK {

ZLSession::ZLSession(std::shared_ptr<ZLSocket> socket, bool alive) : _socket(std::move(socket)), _alive(alive) {}

ZLSession::~ZLSession() { close(); }

int ZLSession::append(const char* bytes, int count) {
    return _input.write(bytes, count) ? ZELK_OK : ZELK_INPUT_FULL;
}

int ZLSession::take(char* destination, int count) {
    return _input.read(destination, count) == ZLRingBuffer::kReadDone ? ZELK_OK : ZELK_INPUT_TAKE_FAILED;
}

void ZLSession::close() {
    if (_socket) {
        _socket->close();
    }
    _alive = false;
}

}  // namespace ZELK
