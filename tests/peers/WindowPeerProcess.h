#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// A window of its own process (window_peer) with these options ("--class
// NAME", "--title TEXT"), once it can be found; shown, it takes the focus.
// It prints "closed" when a WM_CLOSE ends it.
inline std::unique_ptr<ChildProcess> StartWindowPeer(const std::string& option, const std::string& value) {
    ChildProcess::Options options;
    options.pipeStdout = true;
    auto peer = std::make_unique<ChildProcess>(
        std::vector<std::string>{(BinDir() / "window_peer").string(), option, value}, options);
    EXPECT_EQ(peer->readLine(30000).rfind("ready ", 0), 0u);
    return peer;
}

}  // namespace lumo::test
