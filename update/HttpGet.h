#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// One plain HTTP GET, with the programs' one transfer set-up. The body when
// the server answered 2xx with at most `maxBytes` of it within `deadline`
// (the whole answer; a stalled one ends sooner); nothing on any failure,
// which the log tells.
std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes,
                                       std::chrono::seconds deadline = std::chrono::seconds(60));
