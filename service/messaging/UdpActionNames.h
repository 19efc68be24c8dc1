#pragma once

#include "common/runtime/ActionTable.h"

// The service's 84 action words; a word's index is its command number and a
// word not in the table is 999. "setdiskcache" stands at 24 and again at 36,
// so 36 never comes out.
extern const char* const UdpActionNames[84];

inline ActionTable ServiceActions() { return ActionTable(UdpActionNames); }
