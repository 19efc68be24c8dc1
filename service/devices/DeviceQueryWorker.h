#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include "platform/WorkerThreads.h"

// Questions about the machine's capture devices, answered on a thread of
// the worker's own, one request after the other: is there a camera, is the
// maker's classroom microphone ("Qorvane", "Dorvix" in its name) the
// default playback or recording device. Every caller gets the answer to
// its own request, and waits for it a bounded time: when the worker does
// not answer in time the caller gets the last answer of that kind (false
// at first).
class DeviceQueryWorker {
public:
    // How a question is answered; the service's own work on V4L2 and
    // PulseAudio, tests give theirs.
    struct Queries {
        std::function<bool()> hasVideo;
        // 1: the default playback device; anything else: the recording one.
        std::function<bool(int direction)> makerEndpointDefault;
    };
    static constexpr int kVideoWaitMs = 2000;
    static constexpr int kEndpointWaitMs = 3000;

    // The service's worker, built on first use.
    static DeviceQueryWorker& GetInstance();

    explicit DeviceQueryWorker(Queries queries);
    // Ends the thread after the request it is on.
    ~DeviceQueryWorker();
    DeviceQueryWorker(const DeviceQueryWorker&) = delete;
    DeviceQueryWorker& operator=(const DeviceQueryWorker&) = delete;

    bool HasVideoDevice();
    bool IsMakerEndpointDefault(int direction);

    // The service's answers.
    static bool QueryVideoDevice();
    static bool QueryMakerEndpointDefault(int direction);

private:
    enum Kind { kVideo = 1, kEndpoint = 3 };
    struct Request {
        Kind kind;
        int argument;
        std::promise<bool> answer;
    };

    // Queues the request and waits for its answer up to `waitMs`.
    bool Ask(Kind kind, int argument, int waitMs);
    void Run();

    const Queries _queries;
    std::mutex _requestsLock;  // guards _requests, _stopping and the last answers
    std::condition_variable _requestArrived;
    std::deque<Request> _requests;
    bool _stopping = false;
    bool _lastVideo = false;
    bool _lastEndpoint = false;
    platform::WorkerThreads _thread;  // last: it ends before what it uses goes
};

// The image capture tool's window ("Lumora图像采集工具") exists.
bool IsPictrelWindowOpen();

// Opens a short record stream on the default microphone: 0 when it works,
// else the reason as a status: 0x80070005 when the sound server denies the
// access, 0x80004005 for any other failure (no server, no microphone).
std::uint32_t CheckDefaultMicrophone();
