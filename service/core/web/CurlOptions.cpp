#include "service/core/web/CurlOptions.h"

size_t DiscardCurlBody(char*, size_t size, size_t count, void*) { return size * count; }
