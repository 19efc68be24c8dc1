#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumo::app {

// The deployment settings in "Velmaro.json" beside the programs: a JSON
// object (strict: no comments) with the sections VELMARO_CONFIG, UI_CONFIG
// and UPLOAD_CONFIG. Every getter reads and parses the file anew, so an
// edited file counts at the next read. A missing file, section or key, and
// a value of another type, give the default: 0 for integers (only whole
// JSON numbers in the signed 32-bit range count: 5.0 or "5" do not), and an
// untouched caller's string for texts.

// The file's path: the program's folder joined with "Velmaro.json".
std::string ServiceConfigPath();

int GetServiceConfigInt(std::string key);
void GetServiceConfigString(std::string key, std::string* value);
// The text of `key`, or `shipped` when it is missing or empty.
std::string GetServiceConfigStringOr(std::string key, std::string shipped);
int GetUIConfigInt(std::string key);
void GetUIConfigString(std::string key, std::string* value);
int GetUploadConfigInt(std::string key);
void GetUploadConfigString(std::string key, std::string* value);

// The ports that the programs' port search skips, from VELMARO_CONFIG
// "Export" and "ExportDuration"; the tables stay as they are without a
// non-empty section.
void ReadExcludedPorts(std::vector<int>& ports, std::map<int, int>& ranges);

}  // namespace lumo::app
