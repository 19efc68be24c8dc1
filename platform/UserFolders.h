#pragma once

#include <filesystem>

namespace platform {

// Per-user folders, from the XDG variables with their usual fallbacks.
class UserFolders {
public:
    // $XDG_CONFIG_HOME, else ~/.config (where the registry store lives).
    static std::filesystem::path Config();
    // $XDG_DATA_HOME, else ~/.local/share (the "local application data").
    static std::filesystem::path LocalData();
    // $XDG_RUNTIME_DIR/lumo, else /tmp/lumo-$UID; created on demand with
    // mode 0700. Throws when it exists but belongs to another user.
    static std::filesystem::path Runtime();
};

}  // namespace platform
