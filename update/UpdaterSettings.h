#pragma once

#include <array>
#include <cstdint>
#include <string>

// Four signed 16-bit numbers: major, minor, build, revision.
using VersionNumbers = std::array<int16_t, 4>;

// The update client's settings from "revlo.ini" beside the program, read
// afresh wherever they are needed.
struct UpdaterSettings {
    struct Product {
        std::string name = "YXO";   // at most 32 bytes
        std::string title = "YXO";  // at most 23 bytes
        std::string launcher;       // resolved against the program folder
        VersionNumbers version{1, 0, 0, 1};
        int language = 1;
        int platform = 1;
    } product;
    struct Settings {
        VersionNumbers version{1, 0, 0, 1};
        int updateMode = 0;
        int depth = 1;
        std::string updateTempPath;  // resolved against the program folder
        int skipVersion = 0;
        // The PEM file of the public key that every downloaded package must
        // be signed with; resolved against the program folder.
        std::string packageKey;
    } settings;
    struct Local {
        std::string serverUrl;
        int timeout = 0;
    } local;
    std::string programFolder;  // ends with '/'
};

void ReadUpdaterSettings(UpdaterSettings& settings);

// One value of "revlo.ini"; empty when the file is missing or a folder, or
// has no such value.
std::string ReadIniValue(const std::string& key, const std::string& section);

// "1.2" gives 1.2.0.0; blanks are ignored; each piece keeps its low 16 bits.
VersionNumbers ParseVersion(const std::string& text);
// "a.b.c.d" of the numbers.
std::string VersionText(const VersionNumbers& version);

// The relative path placed under the base folder, one folder up for every
// "../" in it; empty when the base is not rooted. A rooted path ("/...")
// is returned as it is.
std::string ResolveRelativePath(const std::string& relative, const std::string& baseFolder);

// The folder of the running program, ending with '/'.
std::string GetProgramFolder();
