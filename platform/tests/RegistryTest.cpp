#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/FileContents.h"
#include "platform/Registry.h"

namespace {

using platform::Registry;
using platform::RegistryRoot;
using platform::RegistryValue;

TEST(Registry, ReadsOfMissingValuesAreAbsentAndCreateNothing) {
    Registry registry;
    EXPECT_FALSE(registry.value("Software\\lumo", "GUARDPORT"));
    EXPECT_FALSE(registry.dword("Software\\lumo", "GUARDPORT"));
    EXPECT_FALSE(registry.keyExists("Software\\lumo"));
    EXPECT_TRUE(registry.subKeys("Software").empty());
    EXPECT_FALSE(std::filesystem::exists(registry.storeFile()));

    registry.setDword("Software\\lumo", "LUMOPORT", 56789);
    const auto before = platform::ReadFileContents(registry.storeFile());
    EXPECT_FALSE(registry.value("Software\\lumoCache", "Cache"));
    EXPECT_FALSE(registry.value("Software\\lumo\\sub", "x"));
    EXPECT_FALSE(registry.keyExists("Software\\lumoCache"));
    EXPECT_EQ(platform::ReadFileContents(registry.storeFile()), before);
}

TEST(Registry, KeyPathsAndValueNamesIgnoreLetterCase) {
    Registry registry;
    registry.setDword("Software\\lumo", "GUARDPORT", 56001);
    for (const char* key : {"Software\\lumo", "SOFTWARE\\lumo", "software\\LUMO", "\\Software\\\\lumo\\"}) {
        for (const char* name : {"GUARDPORT", "guardport", "GuardPort"}) {
            EXPECT_EQ(registry.dword(key, name), 56001u) << key << " " << name;
        }
    }
    registry.setDword("SOFTWARE\\LUMO", "guardport", 56002);
    EXPECT_EQ(registry.dword("Software\\lumo", "GUARDPORT"), 56002u);
    // One key and one value, spelled as first written.
    EXPECT_EQ(registry.subKeys(""), std::vector<std::string>{"Software"});
    EXPECT_EQ(registry.subKeys("software"), std::vector<std::string>{"lumo"});
    EXPECT_EQ(registry.valueNames("software\\lumo"), std::vector<std::string>{"GUARDPORT"});
}

TEST(Registry, ValuesKeepTheirType) {
    Registry registry;
    const std::string text = "D:/课程/lumo \"data\"\n\tend";
    registry.setText("Software\\lumoCache", "Cache", text);
    registry.setText("Software\\lumoCache", "hasrecord", "1");
    registry.setDword("Software\\lumo", "LUMOPORT", 0xFFFFFFFFu);

    EXPECT_EQ(registry.text("Software\\lumoCache", "Cache"), text);
    EXPECT_EQ(registry.value("Software\\lumoCache", "hasrecord"), RegistryValue(std::string("1")));
    EXPECT_FALSE(registry.dword("Software\\lumoCache", "hasrecord"));
    EXPECT_EQ(registry.dword("Software\\lumo", "LUMOPORT"), 0xFFFFFFFFu);
    EXPECT_FALSE(registry.text("Software\\lumo", "LUMOPORT"));

    registry.setText("Software\\lumo", "LUMOPORT", "56789");
    EXPECT_FALSE(registry.dword("Software\\lumo", "LUMOPORT"));
    EXPECT_EQ(registry.text("Software\\lumo", "LUMOPORT"), "56789");
}

TEST(Registry, KeysFormATreeThatDeletesWithItsSubKeys) {
    Registry registry;
    registry.setDword("Software\\lumo", "LUMOPORT", 1);
    registry.setText("Software\\lumoCache", "Cache", "/c");
    registry.createKey("Software\\lumo\\mq\\deep");
    registry.setDword("", "AtRoot", 7);

    EXPECT_TRUE(registry.keyExists("software\\lumo\\MQ"));
    EXPECT_EQ(registry.subKeys("Software"), (std::vector<std::string>{"lumo", "lumoCache"}));
    EXPECT_EQ(registry.subKeys("Software\\lumo"), std::vector<std::string>{"mq"});
    EXPECT_EQ(registry.dword("", "AtRoot"), 7u);

    EXPECT_FALSE(registry.deleteValue("Software\\lumo", "missing"));
    EXPECT_TRUE(registry.deleteValue("Software\\lumo", "lumoport"));
    EXPECT_FALSE(registry.value("Software\\lumo", "LUMOPORT"));
    EXPECT_TRUE(registry.keyExists("Software\\lumo"));

    EXPECT_TRUE(registry.deleteKey("SOFTWARE\\LUMO"));
    EXPECT_FALSE(registry.keyExists("Software\\lumo\\mq\\deep"));
    EXPECT_FALSE(registry.keyExists("Software\\lumo"));
    EXPECT_EQ(registry.text("Software\\lumoCache", "Cache"), "/c");  // a sibling whose name starts alike stays
    EXPECT_FALSE(registry.deleteKey("Software\\lumo"));
}

// Nested deeper than the JSON reader goes: unreadable like any other garbage.
TEST(Registry, ATooDeeplyNestedStoreReadsEmpty) {
    Registry registry;
    std::filesystem::create_directories(registry.storeFile().parent_path());
    const std::string deep = R"({"keys":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::ofstream(registry.storeFile()) << deep;
    EXPECT_FALSE(registry.value("Software\\lumo", "LUMOPORT"));
    EXPECT_TRUE(registry.subKeys("").empty());
    registry.setDword("Software\\lumo", "LUMOPORT", 56789);
    EXPECT_EQ(registry.dword("Software\\lumo", "LUMOPORT"), 56789u);
}

TEST(Registry, RootKeysAreSeparateStores) {
    Registry user(RegistryRoot::CurrentUser);
    Registry machine(RegistryRoot::LocalMachine);
    user.setDword("Software\\lumo", "x", 1);
    EXPECT_FALSE(machine.value("Software\\lumo", "x"));
    machine.setText("logger", "level", "debug");
    EXPECT_EQ(machine.text("LOGGER", "Level"), "debug");
    EXPECT_FALSE(user.keyExists("logger"));
}

TEST(Registry, ChangesFromManyThreadsAndProcessesAreAllKept) {
    constexpr int kProcesses = 3;
    constexpr int kThreads = 3;
    constexpr int kEach = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                Registry registry;
                for (int i = 0; i < kEach; ++i) {
                    registry.setDword("Software\\lumo", "p" + std::to_string(p) + "_" + std::to_string(i), i);
                }
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Registry registry;
            for (int i = 0; i < kEach; ++i) {
                registry.setDword("SOFTWARE\\LUMO", "t" + std::to_string(t) + "_" + std::to_string(i), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Registry().valueNames("Software\\lumo").size(), std::size_t{(kProcesses + kThreads) * kEach});
}

TEST(Registry, UnreadableStoreReadsEmptyAndIsKeptAsideOnTheNextChange) {
    Registry registry;
    std::filesystem::create_directories(registry.storeFile().parent_path());
    std::ofstream(registry.storeFile()) << "{ not json";
    EXPECT_FALSE(registry.value("Software\\lumo", "LUMOPORT"));

    registry.setDword("Software\\lumo", "LUMOPORT", 56789);
    EXPECT_EQ(registry.dword("Software\\lumo", "LUMOPORT"), 56789u);
    EXPECT_EQ(platform::ReadFileContents(registry.storeFile().string() + ".corrupt"), "{ not json");

    // A second unreadable store is kept beside the first, which stays.
    std::ofstream(registry.storeFile()) << "[ still not";
    registry.setDword("Software\\lumo", "LUMOPORT", 56790);
    EXPECT_EQ(registry.dword("Software\\lumo", "LUMOPORT"), 56790u);
    EXPECT_EQ(platform::ReadFileContents(registry.storeFile().string() + ".corrupt"), "{ not json");
    EXPECT_EQ(platform::ReadFileContents(registry.storeFile().string() + ".corrupt.2"), "[ still not");
}

}  // namespace
