#pragma once

#include <string>

namespace lumo::sonvik {

// Sonvik's error texts by code (0 to 11); the player's results 3, 4 and 5 are among them.
enum AudioError {
    kAudioOk = 0,
    kInputBufferFull = 3,
    kInputBufferReadFailed = 4,
    kBufferEmpty = 5,
};

std::string GetAudioErrorText(int code);

}  // namespace lumo::sonvik
