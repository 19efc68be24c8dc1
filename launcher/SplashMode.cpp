#include "launcher/SplashMode.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int ReadSplashMode(const std::string& argument) {
    errno = 0;
    const long value = std::strtol(argument.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return -1;
    }
    return static_cast<int>(value);
}
