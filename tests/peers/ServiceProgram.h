#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace lumo::test {

// Velmaro run from a program folder of the test's own: the built program,
// its libraries and its skin are copied into TestRoot()/program beside a "vlm.ini" that
// logs everything, so the log, "startInfo.json", "Velmaro.json" and
// "lumodata" of the run all stay in the test's folder. The child inherits
// the test's XDG folders (registry, runtime folder, local data).
class ServiceProgram {
public:
    ServiceProgram() : _folder(TestRoot() / "program") {
        namespace fs = std::filesystem;
        fs::create_directories(_folder / "skin");
        install(BinDir() / "Velmaro", "Velmaro");
        // The libraries it loads from its own folder.
        for (const char* library : {"libZelkcli.so", "libPortaxe.so"}) install(BinDir() / library, library);
        fs::copy(BinDir() / "skin", _folder / "skin",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        write("vlm.ini", "[Logger]\r\nLevel=63\r\n");
    }

    // Puts a copy of the program into the folder under `name`. A copy
    // replaces the file by renaming, since a program that just ended (or a
    // process it started) can still keep the old file busy for a moment.
    void install(const std::filesystem::path& program, const std::string& name) const {
        const std::filesystem::path staged = _folder / (name + ".new");
        std::filesystem::copy_file(program, staged, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(staged, _folder / name);
    }

    const std::filesystem::path& folder() const { return _folder; }
    std::filesystem::path file(const std::string& name) const { return _folder / name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(_folder / name, std::ios::binary) << text;
    }

    // Starts the program with the arguments (the program path comes first).
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args = {},
                                        const std::string& output = "stdout.txt") const {
        std::vector<std::string> argv{(_folder / "Velmaro").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Options options;
        options.stdoutFile = (_folder / output).string();
        return std::make_unique<ChildProcess>(argv, options);
    }

    std::string log() const { return read(_folder / "log" / "qorv_Velmaro.log"); }
    std::string output(const std::string& name = "stdout.txt") const { return read(_folder / name); }

    // Waits until the log holds the text.
    bool waitLog(const std::string& text, int timeoutMs = 30000) const {
        return WaitUntil([&] { return log().find(text) != std::string::npos; }, std::chrono::milliseconds(timeoutMs));
    }
    // The published port, once the service has written it.
    std::optional<std::uint32_t> waitLumoPort(int timeoutMs = 30000) const {
        std::optional<std::uint32_t> port;
        WaitUntil([&] { return (port = platform::Registry().dword("Software\\lumo", "LUMOPORT")).has_value(); },
                  std::chrono::milliseconds(timeoutMs));
        return port;
    }
    // Started and through its start-up: the main window runs.
    bool waitRunning(int timeoutMs = 30000) const { return waitLog("init windows over", timeoutMs); }

    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

private:
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path _folder;
};

}  // namespace lumo::test
