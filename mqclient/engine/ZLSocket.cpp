#include "mqclient/engine/ZLSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace ZELK {

void ZLSocket::close() {
    if (_handle < 0 || _closed.exchange(true)) {
        return;
    }
    ::shutdown(_handle, SHUT_RDWR);
    ::close(_handle);
}

}  // namespace ZELK
