#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/TestFolders.h"

namespace lumo::test {

// A message-queue client's configuration for a test, from the fixture (the
// server peer's default registry keys) with the given appExit value and
// server address, written into the test's folder; its path.
inline std::string writeClientConfig(int appExit = 2, const std::string& serverAddr = "127.0.0.1") {
    std::ifstream in(lumo::test::SourceDir() / "tests/fixtures/mqclient/config.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string config = std::regex_replace(text.str(), std::regex("<appExit>\\s*<value>\\d+</value>"),
                                            "<appExit>\n  <value>" + std::to_string(appExit) + "</value>");
    config = std::regex_replace(config, std::regex("<serverAddr>[^<]*</serverAddr>"),
                                "<serverAddr>" + serverAddr + "</serverAddr>");
    const std::string path = (lumo::test::TestRoot() / "config.xml").string();
    std::ofstream(path) << config;
    return path;
}

}  // namespace lumo::test
