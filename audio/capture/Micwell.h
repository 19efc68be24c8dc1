#pragma once

// The system-sound capture library as the service's captions call it: the
// computer's own sound (the monitor of the default sink), 16-bit PCM, in blocks
// of 40 ms on a thread of the library. The functions take no handle: one
// capture per process. Each returns 0 for success and -1 for failure.
extern "C" {

typedef void (*AudioCaptureCallback)(const void* bytes, unsigned int byteCount, void* context);

// From the next AudioCapture_Start on, every block goes to the callback with the
// context. Refused (-1) while a capture runs.
int AudioCapture_Init(AudioCaptureCallback callback, void* context);
// Starts the capture; `mode` is not used. Only mono at 16000 Hz is offered. 0 also
// when it runs already; -1 without a callback or when the sound cannot be opened.
int AudioCapture_Start(int mode, int channels, int sampleRate);
// No blocks arrive until AudioCapture_Resume.
int AudioCapture_Pause();
int AudioCapture_Resume();
// Ends the capture; no callback runs after it returns.
int AudioCapture_Stop();
}
