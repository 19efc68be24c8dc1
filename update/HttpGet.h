#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// One plain HTTP/1.1 GET. The body when the server answered 2xx with at most
// `maxBytes` of it within `deadline` (connecting, every wait for bytes and
// the whole answer); nothing on any failure, which the log tells.
std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes,
                                       std::chrono::seconds deadline = std::chrono::seconds(60));
