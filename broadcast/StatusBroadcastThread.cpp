#include "broadcast/StatusBroadcastThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "broadcast/CourseJson.h"
#include "broadcast/CourseRecord.h"
#include "common/log/LogFront.h"
#include "platform/UniqueFd.h"

namespace {

constexpr auto kFailureLogInterval = std::chrono::minutes(1);

}  // namespace

StatusBroadcastThread::StatusBroadcastThread(const CourseRecord& record, Destination destination)
    : _record(record), _destination(std::move(destination)) {
    _thread.Start([this] { Run(); });
}

StatusBroadcastThread::~StatusBroadcastThread() { _thread.Stop(); }

bool StatusBroadcastThread::WaitUntil(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return !_thread.WaitForStop(static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
}

void StatusBroadcastThread::Run() {
    const platform::UniqueFd sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sender) {
        std::printf("\"socket \" error! error code is %d\n", errno);
        Log::Error("status broadcast: no UDP socket: ", std::strerror(errno));
        return;
    }
    const int on = 1;
    ::setsockopt(sender.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(_destination.port));
    inet_pton(AF_INET, _destination.address.c_str(), &to.sin_addr);

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastFailureLog;
    int failuresUnsaid = 0;
    auto next = Clock::now();
    do {
        const std::string text =
            _record.Read([](const CourseRecord::Fields& f) { return CompactJsonLine(CourseObject(f)); });
        if (::sendto(sender.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
            0) {
            const int error = errno;
            ++failuresUnsaid;
            if (!lastFailureLog || Clock::now() - *lastFailureLog >= kFailureLogInterval) {
                std::printf("\"sendto \" error!, error code is %d\n", error);
                Log::Error("status broadcast to ", _destination.address, ":", _destination.port,
                           " failed: ", std::strerror(error), " (", failuresUnsaid,
                           " time(s) since last said); it is tried again every period");
                lastFailureLog = Clock::now();
                failuresUnsaid = 0;
            }
        } else {
            if (lastFailureLog) {
                Log::Warning("status broadcast to ", _destination.address, ":", _destination.port, " works again");
                lastFailureLog.reset();
                failuresUnsaid = 0;
            }
            std::printf("Send: %s\n", text.c_str());
        }
        std::fflush(stdout);
        // A fixed beat; after a stall (a suspended computer) it starts afresh.
        next = std::max(next + _destination.period, Clock::now());
    } while (WaitUntil(next));
}
