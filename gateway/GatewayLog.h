#pragma once

#include <string>

// The gateway library's log lines, through the stream front end of its own
// logger ("log/Portaxe.log"). Tickets and tokens that a line carries (in
// envelopes and their args) are masked.
namespace Portaxe {

void LogInfo(const std::string& text);     // level 8
void LogWarning(const std::string& text);  // level 4
void LogError(const std::string& text);    // level 2

}  // namespace Portaxe
