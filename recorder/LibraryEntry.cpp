#include "recorder/base/PlatformLinks.h"

// Whoever loads the library gets a recorder that reaches the service's window and the
// toolbar's level memory; nothing else happens at load.
namespace {

[[maybe_unused]] const bool platformLinked = (scrivo::installPlatformLinks(), true);

}  // namespace
