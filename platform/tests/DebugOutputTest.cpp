#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestFolders.h"

namespace {

TEST(DebugOutput, LinesGoWholeToTheNamedFile) {
    const lumo::test::DebugOutputCapture debug;
    platform::DebugOutput::write("RaruZoduViza DEBUG_INFO | Execute the command line: x\r\n");
    platform::DebugOutput::write("返回码7f");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                platform::DebugOutput::write(std::string(300, 'z'));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }

    const auto content = platform::ReadFileContents(debug.file());
    ASSERT_TRUE(content);
    const std::string prefix = "[" + std::to_string(getpid()) + "] ";
    EXPECT_EQ(content->substr(0, content->find('\n', content->find('\n') + 1) + 1),
              prefix + "RaruZoduViza DEBUG_INFO | Execute the command line: x\n" + prefix + "返回码7f\n");
    const std::string zLine = prefix + std::string(300, 'z') + "\n";
    std::size_t whole = 0;
    for (std::size_t at = content->find(zLine); at != std::string::npos; at = content->find(zLine, at + 1)) {
        ++whole;
    }
    EXPECT_EQ(whole, 200u);
}

}  // namespace
