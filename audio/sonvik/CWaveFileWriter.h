#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace lumo::sonvik {

// Writes one WAV file: "RIFF" size "WAVE", the "fmt " chunk holding the format bytes as
// given, then the "data" chunk of the announced length, filled by WriteData.
class CWaveFileWriter {
public:
    CWaveFileWriter(std::string path, std::vector<uint8_t> format, uint64_t dataLength);

    // Creates the file and writes the header; false (with a log line, nothing written)
    // when the file would pass the 4 GiB a WAV size field can hold or cannot be created.
    bool WriteHeader();
    bool WriteData(const uint8_t* data, size_t length);
    // False when a write failed on the way (a full disk).
    bool Close();

private:
    std::string path_;
    std::vector<uint8_t> format_;
    uint64_t dataLength_;
    platform::UniqueFd file_;
    bool failed_ = false;
};

}  // namespace lumo::sonvik
