#pragma once

#include <cstdint>
#include <string>

namespace platform::x11 {

// The virtual-key code of a keysym (Keys.h); 0 for keys that have none.
unsigned VirtualKeyOf(std::uint32_t keysym);

// The UTF-8 text of a keysym that stands for a character (Latin-1 and the
// Unicode keysyms), for a lookup that gave none; empty otherwise.
std::string TextOfKeysym(std::uint32_t keysym);

}  // namespace platform::x11
