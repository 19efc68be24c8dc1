// A small program the platform tests run as a second process: it takes one
// platform facility through one step, says "ready" on its standard output,
// and then, where the test needs it alive, waits to be killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CrashHandler.h"
#include "platform/NamedMutex.h"
#include "platform/PipeClient.h"
#include "platform/SharedMemory.h"
#include "platform/SystemClock.h"

namespace {

void Ready(const std::string& text = "ready") {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

[[noreturn]] void WaitToBeKilled() {
    for (;;) {
        ::pause();
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: platform_probe sleep | mutex NAME | shm-create NAME FILE SIZE | shm-write NAME TEXT |\n"
                 "       shm-read NAME | pipe-send NAME TEXT | udp-send PORT | set-clock |\n"
                 "       crash FORMAT MARKER segv|abort|throw\n");
    return 2;
}

void Crash(const std::string& how) {
    if (how == "abort") {
        std::abort();
    }
    if (how == "throw") {
        throw std::runtime_error("probe failure");
    }
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string mode = argv[1];
    if (mode == "sleep") {
        Ready();
        WaitToBeKilled();
    }
    if (mode == "mutex" && argc == 3) {
        platform::NamedMutex mutex(argv[2]);
        Ready(mutex.alreadyExisted() ? "existed" : "created");
        WaitToBeKilled();
    }
    if (mode == "shm-create" && argc == 5) {
        auto memory = platform::SharedMemory::create(argv[2], std::stoul(argv[4]), argv[3]);
        Ready();
        WaitToBeKilled();
    }
    if (mode == "shm-write" && argc == 4) {
        auto memory = platform::SharedMemory::open(argv[2]);
        if (!memory) {
            return 3;
        }
        std::memcpy(memory->data(), argv[3], std::strlen(argv[3]) + 1);
        return 0;
    }
    if (mode == "shm-read" && argc == 3) {
        auto memory = platform::SharedMemory::open(argv[2]);
        if (!memory) {
            return 3;
        }
        const auto* bytes = static_cast<const char*>(memory->data());
        Ready(std::string(bytes, strnlen(bytes, memory->size())));
        return 0;
    }
    if (mode == "pipe-send" && argc == 4) {
        return platform::PipeClient::send(argv[2], argv[3]) ? 0 : 1;
    }
    if (mode == "udp-send" && argc == 3) {
        // Keeps its socket, as the receiver looks the sender up by it.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(std::stoi(argv[2])));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char text[] = "probe";
        if (::sendto(fd, text, sizeof text - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            return 1;
        }
        Ready();
        WaitToBeKilled();
    }
    if (mode == "set-clock") {
        Ready(platform::SystemClock::set(std::chrono::system_clock::now()) ? "set" : "refused");
        return 0;
    }
    if (mode == "crash" && argc == 5) {
        const rlimit noCore{0, 0};  // the report is enough; leave no core file behind
        ::setrlimit(RLIMIT_CORE, &noCore);
        const std::string marker = argv[3];
        platform::CrashHandler::install(argv[2], [marker] { std::ofstream(marker) << "after crash\n"; });
        Crash(argv[4]);
        return 0;
    }
    return Usage();
}
