#pragma once

#include <string>

enum class AudioDirection { kPlayback, kRecording };

// The friendly name (the sound server's description) of the default
// playback device (the default sink) or recording device (the default
// source); empty when there is no server or no such device.
std::string DefaultAudioDeviceName(AudioDirection direction);
