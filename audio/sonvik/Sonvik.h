#pragma once

// Sonvik captures the default microphone with a callback, plays it back live on the
// default loudspeaker and saves what it captured as a WAV file. One process-wide agent
// serves all calls, which are meant for one caller thread. Start capture before
// playback, and stop playback before capture.

#define SONVIK_API __attribute__((visibility("default")))

extern "C" {

// Called on the capture thread with one packet of 16-bit signed little-endian PCM in
// the format audio_get_info reports; the bytes are valid only during the call.
typedef void (*audio_capture_callback)(unsigned char* data, int length);

// The capture format: sample rate, channels and bits per sample (16); all 0 until a
// capture has learnt it.
SONVIK_API void audio_get_info(int* sampleRate, int* channels, int* bitsPerSample);

// Ends the capture thread and writes what a capture started with keep = true kept, as a
// WAV file at `path` (UTF-8). The capture still counts as started until
// audio_stop_capture.
SONVIK_API void audio_save_capture_audio(const char* path);

// Starts capturing; `callback` (may be null) gets every packet, `keep` keeps a copy for
// audio_save_capture_audio. True once the format is known and audio flows; true at once
// when a capture runs (the new arguments are then ignored); false without a usable
// microphone.
SONVIK_API bool audio_start_capture(audio_capture_callback callback, bool keep);

// Starts playing the captured audio; pass 0. False without a running capture whose
// format is known, or when the loudspeaker cannot be set up.
SONVIK_API bool audio_start_play(int window);

SONVIK_API void audio_stop_capture();
SONVIK_API void audio_stop_play();
}
