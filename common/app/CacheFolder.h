#pragma once

#include <string>

namespace lumo::app {

// The text value "Cache" under SOFTWARE\lumoCache (at most 511 characters):
// the folder an installation may name for the programs' own stores
// ("local.dat", "upload.db"); empty when none.
std::wstring GetCacheDirFromRegistry();

// The folder of those stores: the registry's cache folder, else "lumo" in
// the user's local application data. Only the local application data
// folder itself is made when missing, not "lumo" in it.
std::wstring CacheFolder();

}  // namespace lumo::app
