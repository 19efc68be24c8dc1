#pragma once

#include <cstddef>
#include <optional>
#include <string>

// One plain HTTP/1.1 GET. The body when the server answered 2xx with at most
// `maxBytes` of it; nothing on any failure, which the log tells.
std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes);
