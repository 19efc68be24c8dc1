#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One program as the guard knows it, copied by value. Texts are in the ANSI
// code page; `name` is the table key, compared byte for byte.
struct ProcessRecord {
    std::string name;  // as the program reported it, such as "Velmaro.exe"
    std::string path;  // the folder of its executable; empty for placeholders and watchers
    int pid = 0;
    int port = 0;  // its UDP port on 127.0.0.1; 0 for none
    bool guarded = false;
    bool quitting = false;                // announced its exit: never restarted again
    std::uint32_t lastAlive = 0;          // tick count of its last alive report; 0: not watched
    std::vector<ProcessRecord> watchers;  // told with "portchange" when it joins again (name and port)

    std::vector<ProcessRecord> GetWatchers() const { return watchers; }
};
