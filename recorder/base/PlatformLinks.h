#pragma once

namespace scrivo {

// Links the recorder's two ways out of the process to the platform layer: service
// reports become window message 5028 posted to the window of class "Velmaro", and
// the level memory is the named shared memory "voluMem" that the toolbar created.
// The library installs them when it is loaded; tests of the static core install
// their own links instead, or call this.
void installPlatformLinks();

}  // namespace scrivo
