#pragma once

#include <filesystem>
#include <string>

// Castrel's settings, from the section "CASTREL_CONFIG" of "Velmaro.json"
// beside the program:
//
//     "CASTREL_CONFIG": {"BindAddress": "127.0.0.1", "Port": 56785,
//                        "BroadcastAddress": "255.255.255.255", "BroadcastPort": 53779,
//                        "BroadcastPeriod": 2000, "ClientTimeout": 600000}
//
// A missing file, section or key gives the default; a file that does not
// parse (nested too deep included) is said in the log and gives them all; a
// value that is not of its kind (a dotted IPv4 address, a port from 1 to
// 65535, a period or time-out of at least one millisecond) is said in the
// log and gives the default too.
struct CastrelSettings {
    // Where the classroom server listens; empty: this computer's address
    // (LookUpLocalAddress).
    std::string bindAddress;
    int port = 56785;
    std::string broadcastAddress = "255.255.255.255";
    int broadcastPort = 53779;
    int broadcastPeriodMs = 2000;
    // How long a classroom client may be silent or leave a request line unfinished.
    int clientTimeoutMs = 600000;
};

CastrelSettings ReadCastrelSettings(const std::filesystem::path& configFile);

// The first IPv4 address of this computer's host name, dotted ("127.0.1.1"
// on Debian); "127.0.0.1" when the name does not resolve.
std::string LookUpLocalAddress();
