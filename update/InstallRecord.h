#pragma once

#include <json/value.h>

#include <string>

// The install record "info.json": one line of compact JSON naming, for each
// downloaded version, its package's file name, ended by CR LF.

// The record, or an empty object when there is no file. Throws
// std::runtime_error when a line is not a JSON object.
Json::Value ReadInstallRecord(const std::string& path);
// Members come out in byte-wise order of the versions.
void WriteInstallRecord(const Json::Value& record, const std::string& path);
