#pragma once

// Calmore: the noise-processing kernel of the captions' two-channel microphone, loaded
// at run time from the program's folder. A kernel instance takes frames of four 16-bit
// channels, 128 at a time, cleans the second of them (the microphone's first channel)
// and hands back 16 kHz mono samples as they are ready.

#include <cstdint>

#define CALMORE_API __attribute__((visibility("default")))

extern "C" {

// What DMACreate is given: a work buffer of the caller's (kept for the instance's life)
// and two numbers the kernel keeps as they are.
struct CalmoreCreateRecord {
    void* workBuffer;
    int32_t workBytes;
    int32_t mode;
    int32_t reserved;
};

// The parameter DMASetParam sets: 1 cleans the audio (the default), 0 passes it through.
enum { kCalmoreParamSuppress = 0 };

// Each returns 0, or -1 for a null or unknown argument.
CALMORE_API int DMACreate(void** instance, const CalmoreCreateRecord* record);
CALMORE_API int DMASetParam(void* instance, int param, const int* value);
// Queues `count` frames of four channels.
CALMORE_API int DMAAppendAudioData(void* instance, const int16_t* frames, int count);
// Points `samples` at the mono samples made since the last step and sets `count` to how
// many (0 when none yet); valid until the next call on the instance.
CALMORE_API int DMARunStep(void* instance, int16_t** samples, int* count);
CALMORE_API int DMADel(void* instance);

typedef int (*DMACreateFn)(void**, const CalmoreCreateRecord*);
typedef int (*DMASetParamFn)(void*, int, const int*);
typedef int (*DMAAppendAudioDataFn)(void*, const int16_t*, int);
typedef int (*DMARunStepFn)(void*, int16_t**, int*);
typedef int (*DMADelFn)(void*);
}
