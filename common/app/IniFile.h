#pragma once

#include <string>

// One ini file in the program's folder, read afresh on every value (the
// standard profile format: "[Section]" lines and "Key=Value" lines, names
// without regard to letter case, values trimmed).
class IniFile {
public:
    explicit IniFile(const std::string& fileName);

    // The value, at most 259 bytes (cut on a character boundary); empty
    // when the file (a folder of that name does not count), the section or
    // the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;

    const std::string& GetPath() const { return _path; }

private:
    std::string _path;
    std::string _folder;
};

// True when the path names a file that is not a folder.
bool FileExistsA(std::string path);
