// The message-queue server stand-in as the client finds it: a process whose
// program is named "qorv.wyn.mq" (the ".exe" of the design's name dropped).
// It runs mq_server.py, kept beside it, as its child and publishes its own
// process id; signals reach the child, and the child dies with it. The
// script writes the registry through the lreg probe, also beside it.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

pid_t g_child = -1;

void forward(int signal) {
    if (g_child > 0) {
        kill(g_child, signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string script = (self.parent_path() / "mq_server.py").string();
    const std::string pid = std::to_string(getpid());

    std::vector<std::string> args = {"/usr/bin/python3", script};
    const bool decode = argc > 1 && std::string(argv[1]) == "decode";
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    if (!decode) {
        args.emplace_back("--pid");
        args.emplace_back(pid);
    }
    std::vector<char*> childArgv;
    for (auto& arg : args) {
        childArgv.push_back(arg.data());
    }
    childArgv.push_back(nullptr);

    const pid_t parent = getpid();
    g_child = fork();
    if (g_child < 0) {
        std::perror("fork");
        return 1;
    }
    if (g_child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(1);
        }
        execv(childArgv[0], childArgv.data());
        std::perror("execv");
        _exit(127);
    }
    struct sigaction action {};
    action.sa_handler = forward;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    int status = 0;
    while (waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
