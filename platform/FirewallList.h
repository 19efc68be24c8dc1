#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The firewall's "authorized applications" of the current user: a list of
// program paths with a display name, kept in
// $XDG_CONFIG_HOME/lumo/firewall/authorized.json. Nothing on this system
// filters by it; it records what the programs authorized, as the design's
// start-up does. Changes are atomic and locked like the registry's.
class FirewallList {
public:
    struct Application {
        std::string imagePath;
        std::string name;
    };

    std::vector<Application> applications() const;
    bool contains(const std::string& imagePath) const;

    // Adds the program unless its path is listed already (then nothing
    // changes, the name included); true when it was added. Throws
    // std::invalid_argument for an empty path or name and std::system_error
    // when the list cannot be written.
    bool add(const std::string& imagePath, const std::string& name);

    static std::filesystem::path file();
};

}  // namespace platform
