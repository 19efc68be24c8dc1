#pragma once

#include <cstddef>

// A write function that keeps nothing.
size_t DiscardCurlBody(char* data, size_t size, size_t count, void* user);
