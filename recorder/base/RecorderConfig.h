#pragma once

#include <json/value.h>

#include <optional>
#include <string>

namespace scrivo {

// Reads the whole file and parses it with jsoncpp; false when it cannot be opened
// or parsed (a parse error is printed with the reader's messages).
bool ReadJsonValueFile(const std::string& path, Json::Value& root);

// An integer of the service's "Velmaro.json" in the host program's folder; empty when
// the file, the section or the key is missing or the value is not an integer.
std::optional<int> readVelmaroConfigInt(const char* section, const char* key);

}  // namespace scrivo
