// The port exclusions of "Velmaro.json" beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/app/PortChoice.h"
#include "common/app/tests/ProgramFolder.h"

using namespace lumo::app;

namespace {

class PortChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExcludedPorts.clear();
        ExcludedPortRanges.clear();
    }
    void TearDown() override { SetUp(); }

    void Write(const std::string& text) { program.write("Velmaro.json", text); }

    lumo::test::ProgramFolder program;
};

// The exclusions come from the file beside the program, once.
TEST_F(PortChoiceTest, PortExclusions) {
    LoadPortExclusions();
    EXPECT_FALSE(IsExcludedPort(56500));
    Write(
        R"({"VELMARO_CONFIG":{"Export":"56502","ExportDuration":{"start1":56510,"end1":56500,"start2":56520,"end2":56521}}})");
    ExcludedPorts.clear();
    ExcludedPortRanges.clear();
    LoadPortExclusions();
    EXPECT_TRUE(IsExcludedPort(56502));
    EXPECT_FALSE(IsExcludedPort(56505));  // a reversed range holds nothing
    EXPECT_TRUE(IsExcludedPort(56520));
    EXPECT_TRUE(IsExcludedPort(56521));
    EXPECT_FALSE(IsExcludedPort(56522));
}

}  // namespace
