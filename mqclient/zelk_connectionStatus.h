#pragma once

namespace ZELK {

// Whether the client is logged in. The library only ever stores 0 and 2;
// 1 exists for hosts that test for it.
enum ZELK_ConnectionStatus {
    ZELK_DISCONNECTED = 0,
    ZELK_CONNECTING = 1,
    ZELK_LOGGED_IN = 2,
};

}  // namespace ZELK
