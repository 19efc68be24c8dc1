#include "platform/NamedMutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/tests/ProbePath.h"
#include "tests/support/ChildProcess.h"

namespace {

// Runs `body` in a forked child that then waits to be killed; returns once
// the child signalled through a pipe that `body` is done.
pid_t ForkHolding(void (*body)(const char*), const char* name) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        body(name);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    return pid;
}

void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(NamedMutex, SecondHandleSeesAlreadyExistsUntilFirstIsGone) {
    auto first = std::make_unique<platform::NamedMutex>("Velmaro_C01B73DA test");
    EXPECT_FALSE(first->alreadyExisted());
    {
        platform::NamedMutex second("Velmaro_C01B73DA test");
        EXPECT_TRUE(second.alreadyExisted());
    }
    first.reset();
    platform::NamedMutex third("Velmaro_C01B73DA test");
    EXPECT_FALSE(third.alreadyExisted());
}

TEST(NamedMutex, HandleOfKilledProcessIsGone) {
    static std::unique_ptr<platform::NamedMutex> held;
    pid_t child = ForkHolding([](const char* n) { held = std::make_unique<platform::NamedMutex>(n); }, "single");
    EXPECT_TRUE(platform::NamedMutex("single").alreadyExisted());
    KillAndReap(child);
    EXPECT_FALSE(platform::NamedMutex("single").alreadyExisted());
}

// The single-instance check of a program, with real programs.
TEST(NamedMutex, SecondProgramSeesAlreadyExistsUntilTheFirstIsKilled) {
    const std::string name = "Velmaro_C01B73DA-D806-498A-BF18-8C0B019F7158";
    lumo::test::ChildProcess first(platform::test::ProbePath(), {"mutex", name});
    EXPECT_EQ(first.readLine(), "created");
    {
        lumo::test::ChildProcess second(platform::test::ProbePath(), {"mutex", name});
        EXPECT_EQ(second.readLine(), "existed");
    }
    first.kill();  // SIGKILL: no chance to clean up
    lumo::test::ChildProcess third(platform::test::ProbePath(), {"mutex", name});
    EXPECT_EQ(third.readLine(), "created");
}

TEST(NamedMutex, OwnershipIsSharedBetweenProcessesAndFreedByDeath) {
    static std::unique_ptr<platform::NamedMutex> held;
    pid_t child = ForkHolding(
        [](const char* n) {
            held = std::make_unique<platform::NamedMutex>(n);
            held->lock();
        },
        "qorv_Logger_Mutex_x");
    platform::NamedMutex mine("qorv_Logger_Mutex_x");
    EXPECT_FALSE(mine.tryLock(0));
    EXPECT_FALSE(mine.tryLock(50));
    KillAndReap(child);
    EXPECT_TRUE(mine.tryLock(1000));
    mine.unlock();
}

TEST(NamedMutex, ThreadsOfOneProcessExcludeEachOtherAndOwnRecursively) {
    platform::NamedMutex a("threads");
    platform::NamedMutex b("threads");
    a.lock();
    EXPECT_TRUE(a.tryLock(0));  // recursive for the owning thread
    std::atomic<bool> got{true};
    std::thread([&] { got = b.tryLock(30); }).join();
    EXPECT_FALSE(got);
    a.unlock();
    a.unlock();
    std::thread([&] {
        got = b.tryLock(1000);
        if (got) b.unlock();
    }).join();
    EXPECT_TRUE(got);
}

TEST(NamedMutex, NamesWithAnyCharactersWork) {
    platform::NamedMutex slash("Global\\a/b c:中文");
    platform::NamedMutex longName(std::string(400, 'x'));
    EXPECT_FALSE(slash.alreadyExisted());
    EXPECT_FALSE(longName.alreadyExisted());
    EXPECT_TRUE(platform::NamedMutex(std::string(400, 'x')).alreadyExisted());
}

}  // namespace
