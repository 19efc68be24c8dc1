#pragma once

#include <json/value.h>

#include <string>

namespace platform {

// Parses a JSON text; false with the reader's message when it is not JSON or
// nests too deep for the reader.
bool ParseJson(const std::string& text, Json::Value& root, std::string& error);

// The readable form the platform's store files are written in (indented,
// UTF-8 kept as it is).
std::string JsonText(const Json::Value& root);

}  // namespace platform
