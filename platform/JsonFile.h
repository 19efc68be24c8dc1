#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace platform {

// How strictly a JSON text is read.
enum class JsonRules {
    Lenient,         // the reader's defaults: comments, any root, text after the value
    NoTrailingText,  // the defaults, but nothing may follow the value
    StrictRoot,      // no comments; the root is an object or an array
    Strict,          // the reader's strict mode (also no duplicate keys, no text after the value)
};

// The programs' one JSON parse: false with the reader's message when the
// text is not JSON under `rules` or nests too deep for the reader. Each
// thread keeps its readers, since making one costs as much as a parse.
bool ParseJson(std::string_view text, Json::Value& root, std::string& error, JsonRules rules = JsonRules::Lenient);

// The readable form the platform's store files are written in (indented,
// UTF-8 kept as it is).
std::string JsonText(const Json::Value& root);

}  // namespace platform
