#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "broadcast/tests/ClassroomClient.h"
#include "platform/PipeClient.h"
#include "tests/support/ChildProcess.h"

namespace castrel::test {

// Castrel run from a program folder of the test's own (TestRoot()/program),
// its classroom server on 127.0.0.1 and a free port, its status broadcast
// to a receiver of the test on 127.0.0.1. Its log, standard output and
// settings stay in that folder; the pipe's writer and the clients are the
// test's.
class CastrelProgram {
public:
    CastrelProgram();
    ~CastrelProgram();

    // Velmaro.json with the test's ports, this broadcast period and, when
    // given, this client time-out.
    void configure(int broadcastPeriodMs, std::optional<int> clientTimeoutMs = std::nullopt);
    // Starts Castrel (run by `wrapper`, such as "prlimit --nofile=64", when
    // given) and waits until its pipe and its server take writers and clients.
    void start(std::vector<std::string> wrapper = {});
    // Starts Castrel without waiting for anything; `wrapper` (such as
    // "unshare -n") runs it, and its output goes to the file `output` of
    // the program's folder.
    std::unique_ptr<lumo::test::ChildProcess> launch(std::vector<std::string> wrapper = {},
                                                     const std::string& output = "stdout.txt") const;
    // Replaces Velmaro.json.
    void writeSettings(const std::string& text) const;
    lumo::test::ChildProcess& process() { return *_process; }

    // Writes one command into the pipe (one writer, connected once).
    void command(std::string_view text);
    // A connected client, known to the server: it has had a reply.
    std::unique_ptr<ClassroomClient> connect();
    BroadcastReceiver& broadcast() { return _receiver; }

    int port() const { return _port; }
    const std::filesystem::path& folder() const { return _folder; }
    std::string log() const;
    std::string output(const std::string& file = "stdout.txt") const;
    // Castrel's resident memory in KiB, from /proc.
    long residentKib() const;
    // The processor time Castrel has used, user and system.
    std::chrono::milliseconds cpuTime() const;

private:
    std::filesystem::path _folder;
    int _port;
    BroadcastReceiver _receiver;
    std::unique_ptr<lumo::test::ChildProcess> _process;
    std::unique_ptr<platform::PipeClient> _pipe;
};

// A lesson folder on a path without "-" (the pipe's commands cut at "-"),
// removed with the object.
class LessonFolder {
public:
    LessonFolder();
    ~LessonFolder();
    LessonFolder(const LessonFolder&) = delete;
    LessonFolder& operator=(const LessonFolder&) = delete;

    const std::string& path() const { return _path; }
    // Writes a file of the folder ("info.json", "ppt/ppt.json", ...).
    void write(const std::string& relative, const std::string& text) const;

private:
    std::string _path;
};

// The info.json that the tests' lessons have, and its course object with
// the given status and lesson folder.
inline constexpr const char* kLessonInfo =
    R"({"className":"三年级二班","createTime":"2024-03-05 08:15","phase":"小学","subject":"数学","userId":"t042","weikeId":"wk7"})";
std::string LessonCourse(int status, const std::string& folder);
// The course object of an empty record with this status.
std::string EmptyCourse(int status);

}  // namespace castrel::test
