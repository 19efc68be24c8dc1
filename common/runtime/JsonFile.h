#pragma once

#include <Poco/JSON/Object.h>
#include <json/value.h>

#include <string>

// Small JSON files next to the programs (start-up file, update record,
// course records) and the JSON configuration file. Paths are UTF-8.

// The object of the file's last line (each line one JSON object); an empty
// object when the file is missing or cannot be opened. Each line read is
// logged as "read info json" followed by the line, with secret members
// masked. A line that is not a JSON object (an empty line too) throws the
// JSON library's exception to the caller.
Poco::JSON::Object ReadJsonObjectFile(const std::string& path);

// Writes the object as one compact line followed by CR LF, replacing the
// file: the text goes to a temp file beside it that is then renamed over
// it, so readers see the old file or the new one, never a half-written one.
// A failure is logged and leaves the old file as it was.
void WriteJsonObjectFile(const std::string& path, Poco::JSON::Object object);

// Reads the whole file and parses it strictly (no comments; the root must
// be an object or an array). False when the file cannot be opened (said
// nowhere) or does not parse, nesting too deep included ("Failed to parse
// file:", the path, " err: " and the parser's messages on standard output
// and in the log).
bool ReadJsonValueFile(const std::string& path, Json::Value& value);

// Parses the text strictly; false with "Failed to parse context:" on
// standard output when it does not parse.
bool ParseJsonText(const std::string& text, Json::Value& value);

// A JSON number written as a whole number within the signed 32-bit range:
// the only form in which the configuration files' integers count (5.0, "5"
// and 4294967296 do not).
bool IsWholeNumber(const Json::Value& value);

// The members whose values are secrets and never reach a log (the logging
// library's rule: "tgt", "sso_tgt", names holding "token").
bool IsSecretMember(const std::string& name);
// The compact text of the object with the value of every secret member
// masked, in nested objects and arrays too.
std::string MaskedJsonText(const Poco::JSON::Object& object);
// Outside text (a datagram) as a log may show it: the masked compact text of
// its JSON value, members in the order they came, JSON inside its strings
// masked too; text that is not JSON with the values of secret members
// masked as far as they can be told (log_mask_secrets).
// Either is cut to at most `maxBytes` (never inside a character), and a
// cut says how long the text was.
std::string MaskedLogText(const std::string& text, std::size_t maxBytes = 1024);
