#include "broadcast/tests/CastrelProgram.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileContents.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace castrel::test {

CastrelProgram::CastrelProgram() : _folder(lumo::test::TestRoot() / "program"), _port(FreeTcpPort()) {
    std::filesystem::create_directories(_folder);
    std::filesystem::copy_file(lumo::test::BinDir() / "Castrel", _folder / "Castrel");
    configure(2000);
}

CastrelProgram::~CastrelProgram() {
    _pipe.reset();
    _process.reset();  // ended and reaped
}

void CastrelProgram::configure(int broadcastPeriodMs, std::optional<int> clientTimeoutMs) {
    writeSettings(R"({"CASTREL_CONFIG":{"BindAddress":"127.0.0.1","Port":)" + std::to_string(_port) +
                  R"(,"BroadcastAddress":"127.0.0.1","BroadcastPort":)" + std::to_string(_receiver.port()) +
                  R"(,"BroadcastPeriod":)" + std::to_string(broadcastPeriodMs) +
                  (clientTimeoutMs ? R"(,"ClientTimeout":)" + std::to_string(*clientTimeoutMs) : "") + "}}");
}

void CastrelProgram::writeSettings(const std::string& text) const {
    std::ofstream(_folder / "Velmaro.json", std::ios::binary | std::ios::trunc) << text;
}

std::unique_ptr<lumo::test::ChildProcess> CastrelProgram::launch(std::vector<std::string> wrapper,
                                                                 const std::string& output) const {
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = (_folder / output).string();
    options.stderrFile = options.stdoutFile;
    wrapper.push_back((_folder / "Castrel").string());
    return std::make_unique<lumo::test::ChildProcess>(wrapper, options);
}

void CastrelProgram::start(std::vector<std::string> wrapper) {
    _process = launch(std::move(wrapper));
    const bool ready = lumo::test::WaitUntil(
        [this] {
            try {
                _pipe = std::make_unique<platform::PipeClient>("Castrel.pipe", 5000, platform::PipeMode::Message);
                ClassroomClient probe(_port);
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        },
        std::chrono::milliseconds(20000));
    if (!ready) {
        throw std::runtime_error("Castrel did not start: " + output());
    }
}

void CastrelProgram::command(std::string_view text) { _pipe->write(text); }

std::unique_ptr<ClassroomClient> CastrelProgram::connect() {
    auto client = std::make_unique<ClassroomClient>(_port);
    client->send("{\"req\":\"recordStatus\",\"id\":0}\n");
    if (!client->readLine(10000)) {
        throw std::runtime_error("Castrel does not answer its client");
    }
    return client;
}

std::string CastrelProgram::log() const {
    return platform::ReadFileContents(_folder / "log" / "Castrel.log").value_or("");
}

std::string CastrelProgram::output(const std::string& file) const {
    return platform::ReadFileContents(_folder / file).value_or("");
}

long CastrelProgram::residentKib() const {
    std::ifstream status("/proc/" + std::to_string(_process->pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

std::chrono::milliseconds CastrelProgram::cpuTime() const {
    std::ifstream stat("/proc/" + std::to_string(_process->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks += std::stol(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

LessonFolder::LessonFolder() {
    std::string path = "/tmp/castrelXXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    _path = path;
}

LessonFolder::~LessonFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

void LessonFolder::write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = std::filesystem::path(_path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string LessonCourse(int status, const std::string& folder) {
    return R"({"className":"三年级二班","createTime":"2024-03-05 08:15","phase":"小学","status":)" +
           std::to_string(status) + R"(,"subject":"数学","userId":"t042","weikeId":"wk7","weikePath":")" + folder +
           "\"}";
}

std::string EmptyCourse(int status) {
    return R"({"className":"","createTime":"","phase":"","status":)" + std::to_string(status) +
           R"(,"subject":"","userId":"","weikeId":"","weikePath":""})";
}

}  // namespace castrel::test
