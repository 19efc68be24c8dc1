#pragma once

#include <functional>
#include <mutex>
#include <set>

namespace scrivo {

// What the recorder tells the service's main window (window message 5028, posted to
// the window of class "Velmaro", wParam 0). The values are the message's lParam.
enum RecorderStatus : long {
    kStatusMonitorGone = 0,        // the recorded monitor went away; the file is finished
    kStatusEncoderUnusable = 0,    // no video encoder could be opened; the host ends
    kStatusEncoderIoError = -5,    // the video encoder failed with EIO, or the file could not be written
    kStatusEncoderNoMemory = -12,  // the video encoder failed with ENOMEM
    kStatusNoSound = -101,         // no sound has arrived at all
    kStatusLowSound = -102,        // sound arrived but stayed below the configured level
};

// Decides what reaches the service and hands it to the window-message link.
// A lasting condition (monitor gone, encoder error) is reported once until it is
// cleared; the sound check's verdicts are reported each time they are reached.
class ServiceReporter {
public:
    static constexpr unsigned kMessage = 5028;
    static constexpr const char* kWindowClass = "Velmaro";

    // The link that posts message 5028 with the given lParam to the service's window;
    // it returns false when no such window exists. Until one is installed the reports
    // are only logged.
    using Poster = std::function<bool(long lParam)>;
    static void setPoster(Poster poster);

    // A lasting condition: posted the first time, then held until clear().
    void report(long status);
    void clear(long status);
    // A verdict that stands on its own: posted every time.
    void post(long status);
    // Forgets every condition (a new recording).
    void reset();

private:
    std::mutex mutex_;  // guards raised_
    std::set<long> raised_;
};

}  // namespace scrivo
