#pragma once

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "tests/support/ChildProcess.h"

namespace loadmere::test {

// Loadmere run from a program folder of its own under the test's TestRoot()
// with the built skin beside it, so that its log and crash reports stay in
// the test's folder. The display is the test's (DISPLAY).
class LoadmereProgram {
public:
    LoadmereProgram();

    std::unique_ptr<lumo::test::ChildProcess> start(const std::vector<std::string>& args) const;

    const std::filesystem::path& folder() const { return _folder; }
    std::string log() const;
    // When each log line that ends with `text` was written: milliseconds
    // of the day, from the line's time prefix.
    std::vector<long> stampsOf(const std::string& text) const;

private:
    std::filesystem::path _folder;
};

// The splash window ("lumo_launcher") once it is shown; 0 when none is
// within the time.
platform::WindowHandle WaitShown(int timeoutMs = 20000);
// A window's state as its dump gives it; null when it cannot be read.
Json::Value Dump(platform::WindowHandle window);

Json::Value ParseJson(const std::string& text);

}  // namespace loadmere::test
