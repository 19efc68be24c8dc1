#pragma once

// The maker's speech-recognition SDK as the service calls it: five C
// functions of libqorvrecSDK.so, loaded at run time from the program's
// folder. The SDK reports through three callbacks on a thread of its own.
extern "C" {

struct QorvrecCallbacks {
    void (*onFinishCode)(int code);
    void (*onResult)(const char* text);
    void (*onSessionId)(const char* id);
};

using QorvrecInitialize = int (*)(const QorvrecCallbacks* callbacks);
using QorvrecSessionBegin = int (*)(const char* appId, const char* keyId, const char* secret, const char* mode,
                                    const char* domain);
using QorvrecPutRecordData = int (*)(const void* bytes, int length);
using QorvrecSessionEnd = int (*)();
using QorvrecDestroy = int (*)();
}
