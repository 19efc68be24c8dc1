#include "service/speech/SpeakingLevel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "common/log/LogFront.h"
#include "platform/WorkerThreads.h"
#include "platform/window/Window.h"

int ComputeAudioLevel(const void* bytes, std::size_t samples) {
    if (samples == 0) return 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    double sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, p + 2 * i, 2);  // blocks need not be aligned
        sum += std::abs(static_cast<int>(sample));
    }
    return std::min(static_cast<int>(sum * 500.0 / (static_cast<double>(samples) * 32767)), 100);
}

std::optional<bool> SpeakingLevelMeter::Measure(const void* bytes, std::uint32_t byteCount, bool count) {
    const double level = ComputeAudioLevel(bytes, byteCount / 2);
    std::lock_guard lock(_mutex);
    _peak = std::max(_peak, level);
    if (!count) return std::nullopt;
    if (++_blocks <= 10) return std::nullopt;
    const bool speaking = _peak > _threshold;
    if (speaking == _speaking && _blocks <= 50) return std::nullopt;
    _speaking = speaking;
    _blocks = 0;
    _peak = 0;
    return speaking;
}

void SpeakingLevelMeter::Reset() {
    std::lock_guard lock(_mutex);
    _speaking = false;
    _peak = 0;
    _blocks = 0;
}

namespace {

// The sending thread and the states waiting for it, oldest first. A window
// that stays hung lets the queue reach its cap; the oldest state goes then.
// The thread ends with the process's statics.
class NoticeQueue {
public:
    static NoticeQueue& Instance() {
        static NoticeQueue queue;
        return queue;
    }

    ~NoticeQueue() {
        {
            std::lock_guard lock(_mutex);
            _ending = true;
        }
        _wake.notify_one();
        _thread.Stop();
    }

    void Push(bool speaking) {
        {
            std::lock_guard lock(_mutex);
            if (_states.size() >= kCap) _states.pop_front();
            _states.push_back(speaking);
        }
        _wake.notify_one();
    }

private:
    static constexpr std::size_t kCap = 16;

    NoticeQueue() {
        _thread.Start([this] { Run(); });
    }

    void Run() {
        for (;;) {
            bool speaking = false;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _ending || !_states.empty(); });
                if (_ending) return;
                speaking = _states.front();
                _states.pop_front();
            }
            const std::string text = std::string("9") + (speaking ? "1" : "0");
            const platform::WindowHandle window = platform::Window::findByTitle("sondrel");
            if (window == 0) continue;
            const platform::SendResult sent =
                platform::Window::sendCopyData(window, 0, 0, text, LevelNoticeSender::kSendTimeoutMs);
            if (sent.status == platform::SendStatus::TimedOut) {
                Log::Warning("sondrel did not take the level notice ", text, " in time");
            }
        }
    }

    std::mutex _mutex;  // guards _states and _ending
    std::condition_variable _wake;
    std::deque<bool> _states;
    bool _ending = false;
    platform::WorkerThreads _thread;  // last: it ends before what it uses goes
};

}  // namespace

void LevelNoticeSender::Send(bool speaking) { NoticeQueue::Instance().Push(speaking); }
