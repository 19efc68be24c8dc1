#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/FirewallList.h"

namespace {

using platform::FirewallList;

TEST(FirewallList, AddingIsIdempotentByPath) {
    FirewallList list;
    EXPECT_TRUE(list.applications().empty());
    EXPECT_TRUE(list.add("/opt/lumo/Velmaro", "Sendrel.exe"));
    EXPECT_FALSE(list.add("/opt/lumo/Velmaro", "Velmaro.exe"));  // found by path, name kept
    EXPECT_TRUE(list.add("/opt/lumo/Sendrel", "Sendrel.exe"));
    EXPECT_TRUE(list.contains("/opt/lumo/Velmaro"));
    EXPECT_FALSE(list.contains("/opt/lumo/velmaro"));
    const auto apps = FirewallList().applications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].imagePath, "/opt/lumo/Velmaro");
    EXPECT_EQ(apps[0].name, "Sendrel.exe");
    EXPECT_EQ(apps[1].imagePath, "/opt/lumo/Sendrel");
}

TEST(FirewallList, EmptyNamesAreRefused) {
    FirewallList list;
    EXPECT_THROW(list.add("/opt/lumo/Velmaro", ""), std::invalid_argument);
    EXPECT_THROW(list.add("", "Velmaro.exe"), std::invalid_argument);
    EXPECT_TRUE(list.applications().empty());
}

TEST(FirewallList, ProcessesAddingAtOnceLoseNothing) {
    std::vector<pid_t> children;
    for (int p = 0; p < 4; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                for (int i = 0; i < 10; ++i) {
                    FirewallList().add("/opt/p" + std::to_string(p) + "/" + std::to_string(i), "x");
                    FirewallList().add("/opt/shared", "shared");
                }
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(FirewallList().applications().size(), 41u);
}

TEST(FirewallList, AnUnreadableListIsTakenAsEmpty) {
    // Cut short, and nested deeper than the JSON reader goes.
    for (const std::string& text : {std::string("[{"), std::string(100000, '[') + std::string(100000, ']')}) {
        std::filesystem::create_directories(FirewallList::file().parent_path());
        std::ofstream(FirewallList::file()) << text;
        FirewallList list;
        EXPECT_TRUE(list.applications().empty());
        EXPECT_TRUE(list.add("/opt/lumo/Velmaro", "Velmaro.exe"));
        EXPECT_EQ(list.applications().size(), 1u);
    }
}

}  // namespace
