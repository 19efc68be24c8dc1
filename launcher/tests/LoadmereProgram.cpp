#include "launcher/tests/LoadmereProgram.h"

#include <cstdio>
#include <sstream>

#include "platform/FileContents.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace loadmere::test {

namespace fs = std::filesystem;

namespace {

// A folder of its own for each program of a test.
fs::path NewProgramFolder() {
    static int made = 0;
    return lumo::test::TestRoot() / ("program" + std::to_string(++made));
}

}  // namespace

LoadmereProgram::LoadmereProgram() : _folder(NewProgramFolder()) {
    fs::create_directories(_folder);
    fs::copy_file(lumo::test::BinDir() / "Loadmere", _folder / "Loadmere");
    fs::copy(lumo::test::BinDir() / "skin", _folder / "skin", fs::copy_options::recursive);
}

std::unique_ptr<lumo::test::ChildProcess> LoadmereProgram::start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{(_folder / "Loadmere").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = (_folder / "stdout.txt").string();
    options.stderrFile = options.stdoutFile;
    return std::make_unique<lumo::test::ChildProcess>(argv, options);
}

std::string LoadmereProgram::log() const {
    return platform::ReadFileContents(_folder / "log" / "qorv_start.log").value_or("");
}

std::vector<long> LoadmereProgram::stampsOf(const std::string& text) const {
    std::vector<long> stamps;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        int day, month, year, hour, minute, second, milli;
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0 &&
            std::sscanf(line.c_str(), "[%d/%d/%d-%d:%d:%d %d]", &year, &month, &day, &hour, &minute, &second, &milli) ==
                7) {
            stamps.push_back(((hour * 60L + minute) * 60 + second) * 1000 + milli);
        }
    }
    return stamps;
}

platform::WindowHandle WaitShown(int timeoutMs) {
    platform::WindowHandle shown = 0;
    lumo::test::WaitUntil(
        [&] {
            const auto window = platform::Window::findByClass("lumo_launcher");
            platform::WindowPlacement placement;
            if (window != 0 && platform::Window::placementOf(window, placement) == platform::SendStatus::Ok &&
                placement.visible) {
                shown = window;
            }
            return shown != 0;
        },
        std::chrono::milliseconds(timeoutMs));
    return shown;
}

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder reader;
    std::string errors;
    return Json::parseFromStream(reader, in, &value, &errors) ? value : Json::Value();
}

Json::Value Dump(platform::WindowHandle window) {
    std::string json;
    return platform::Window::dumpOf(window, json) == platform::SendStatus::Ok ? ParseJson(json) : Json::Value();
}

}  // namespace loadmere::test
