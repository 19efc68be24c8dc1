#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "audio/capture/ICaptureEvent.h"
#include "platform/WorkerThreads.h"

namespace lumo::audio {

class PulseConnection;

// The device a capture records from, taken when it is initialised.
struct CaptureEndpoint {
    std::string source;           // what the stream records from
    std::string followedDefault;  // the default source (or sink) it was taken as
    std::wstring name;            // friendly name
};

// One sound capture on PulseAudio, on a thread of its own that wakes on a timer at half
// the stream's period and hands every packet to its handler. CAudioCaptureT<1> records
// the default source (the microphone); CAudioCaptureT<0> the monitor of the default
// sink (the sound the computer plays). Each start takes the defaults of that moment; a
// capture that follows the default ends with an error when the default changes, so
// that its owner restarts it on the new one.
template <int T>
class CAudioCaptureT {
public:
    // Written into every log line of the instance.
    static constexpr int kLogValue = T;

    CAudioCaptureT() = default;
    ~CAudioCaptureT();
    CAudioCaptureT(const CAudioCaptureT&) = delete;
    CAudioCaptureT& operator=(const CAudioCaptureT&) = delete;

    // Takes the default device; true at once when already initialised, false for a null
    // handler or when there is no default device.
    bool Initialize(ICaptureEvent* handler);
    // Starts the capture thread and waits until its stream runs: false when it could not
    // be opened (the thread has ended). True at once when a thread exists.
    bool Start();
    // Tells the thread to end and waits for it.
    void Stop();
    void Uninitialize();

    bool isInitialized() const { return initialized_; }
    // A thread was started and not stopped (it may have ended on an error).
    bool isRunning() const { return thread_.HasThreads(); }
    // Off: the capture stays on its device when the default changes.
    void setFollowDefault(bool follow) { followDefault_ = follow; }

private:
    using Endpoint = CaptureEndpoint;
    enum class ThreadState { Starting, Running, Ended };
    struct Loop;

    void _CaptureThreadProc(Endpoint endpoint, ICaptureEvent* handler);
    int _CaptureAudio(const Endpoint& endpoint, ICaptureEvent* handler);
    void setThreadState(ThreadState state);
    void publishConnection(PulseConnection* connection);

    bool initialized_ = false;
    bool followDefault_ = true;
    Endpoint device_;
    ICaptureEvent* handler_ = nullptr;  // not owned
    platform::WorkerThreads thread_;
    std::atomic<bool> stopEvent_{false};

    std::mutex stateMutex_;  // guards threadState_ and liveConnection_
    std::condition_variable stateChanged_;
    ThreadState threadState_ = ThreadState::Ended;
    PulseConnection* liveConnection_ = nullptr;
};

extern template class CAudioCaptureT<0>;
extern template class CAudioCaptureT<1>;

// The friendly names last seen for the default source and the default sink, shared by
// every capture of the module.
std::wstring rememberedCaptureDeviceName();
std::wstring rememberedRenderDeviceName();

}  // namespace lumo::audio
