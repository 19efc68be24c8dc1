#pragma once

#include <cstdint>

#include "service/speech/AudioRecord.h"

// The audio between the source and the send tasks: one process-wide byte
// queue, each operation under the queue's own mutex (held for that one
// operation, no other lock taken meanwhile).
namespace RecognizerAudio {

void Write(const void* bytes, int length);
// Up to `length` bytes from the front; the count taken.
int Read(void* out, int length);
int GetLength();
void Clear();

// A block of 1000 bytes or more whose bytes 100, 200, ..., 900 are all zero:
// digital silence, kept off the network.
bool IsSilentBlock(const void* bytes, std::uint32_t length);

// Sees every block that OnRecognizerAudio accepts, before the silence
// filter, on the capture thread: the caption harness writes them down to
// check the path from outside. Null: none.
void SetTap(AudioDataCallback tap, void* user);

}  // namespace RecognizerAudio

// The recognizer's AudioDataCallback, on the source's capture thread: drops
// audio while it is not accepted and silent blocks, queues the rest.
void OnRecognizerAudio(const void* bytes, std::uint32_t length, void* user);
