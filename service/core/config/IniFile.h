#pragma once

#include <string>

// One ini file in the program's folder, read afresh on every value (the
// standard profile format: "[Section]" lines and "Key=Value" lines, names
// without regard to letter case, values trimmed).
class IniFile {
public:
    enum Section { kLogger = 0, kRecord = 1 };
    enum Key {
        kFile = 0,
        kTitle = 1,
        kLevel = 2,
        kFps = 3,
        kScale = 4,
        kBitRate = 5,
        kGopSize = 6,
        kBFrames = 7,
        kProfile = 8,
        kTune = 9,
        kBitRateControl = 10,
    };

    explicit IniFile(const std::string& fileName);

    // The value, at most 259 bytes (cut on a character boundary); empty
    // when the file (a folder of that name does not count), the section or
    // the key is missing.
    std::string GetValue(Section section, Key key) const;

    const std::string& GetPath() const { return _path; }

private:
    std::string _path;
    std::string _folder;
};

// True when the path names a file that is not a folder.
bool FileExistsA(std::string path);
