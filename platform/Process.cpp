#include "platform/Process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CommandLine.h"
#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/ProgramName.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kCommLimit = 15;  // the kernel cuts longer names

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::filesystem::path ProcFile(ProcessId pid, const char* file) {
    return std::filesystem::path("/proc") / std::to_string(pid) / file;
}

std::optional<std::string> ExecutablePath(ProcessId pid) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(ProcFile(pid, "exe"), error).string();
    if (error || target.empty()) {
        return std::nullopt;
    }
    static const std::string deleted = " (deleted)";  // the file was replaced since the start
    if (target.size() > deleted.size() && target.ends_with(deleted)) {
        target.resize(target.size() - deleted.size());
    }
    return target;
}

std::optional<std::string> ExecutableName(ProcessId pid) {
    const auto path = ExecutablePath(pid);
    return path ? std::optional<std::string>(BaseName(*path)) : std::nullopt;
}

std::vector<std::string> SplitNulls(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<ProcessEntry> ReadEntry(ProcessId pid) {
    ProcessEntry entry;
    entry.pid = pid;
    const auto arguments = Process::argumentsOf(pid);
    const auto executable = ExecutableName(pid);
    std::string argv0 = arguments.empty() ? std::string() : BaseName(arguments.front());
    if (!executable && argv0.empty()) {
        return std::nullopt;  // kernel thread, ended process or no access
    }
    entry.name = executable ? *executable : argv0;
    auto addAlias = [&](std::string alias) {
        if (!alias.empty() && alias != entry.name &&
            std::find(entry.aliases.begin(), entry.aliases.end(), alias) == entry.aliases.end()) {
            entry.aliases.push_back(std::move(alias));
        }
    };
    addAlias(argv0);
    if (auto comm = ReadFileContents(ProcFile(pid, "comm"))) {
        if (!comm->empty() && comm->back() == '\n') {
            comm->pop_back();
        }
        if (comm->size() < kCommLimit) {
            addAlias(*comm);
        }
    }
    return entry;
}

// The environment a process started with. A program that was just started
// shows an empty one for a moment, until the kernel has set up its new
// image: wait for that briefly.
std::optional<std::string> StartEnvironment(ProcessId pid) {
    for (int attempt = 0;; ++attempt) {
        auto text = ReadFileContents(ProcFile(pid, "environ"));
        if (!text || !text->empty() || attempt == 25) {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Whether a process of this user belongs to our session: its environment, as
// it started, names the same XDG_RUNTIME_DIR as ours.
bool InThisSession(ProcessId pid) {
    if (pid == ::getpid()) {
        return true;  // whatever its environment said when it started
    }
    struct stat st {};
    if (::stat(ProcFile(pid, "environ").c_str(), &st) != 0 || st.st_uid != ::getuid() || !ExecutableName(pid)) {
        return false;  // another user's, or a kernel thread or ended process (no program file)
    }
    const auto text = StartEnvironment(pid);
    if (!text || text->empty()) {
        return false;
    }
    static const std::string key = "XDG_RUNTIME_DIR=";
    std::string theirs;
    for (const auto& entry : SplitNulls(*text)) {
        if (entry.starts_with(key)) {
            theirs = entry.substr(key.size());
        }
    }
    const char* ours = std::getenv("XDG_RUNTIME_DIR");
    return theirs == (ours != nullptr ? ours : "");
}

// Children started here, and the end status of those already collected.
std::mutex g_childrenLock;
std::map<ProcessId, std::optional<int>> g_children;  // guarded by g_childrenLock

int StatusCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Statuses of collected children kept for a later wait; beyond this many
// the oldest waits are unlikely to come, and the ids may be in use again.
constexpr std::size_t kKeptStatuses = 256;

// Collects ended children so that none stays a zombie; call with the lock.
void CollectChildren() {
    std::size_t collected = 0;
    for (auto& [pid, status] : g_children) {
        int raw = 0;
        if (!status && ::waitpid(pid, &raw, WNOHANG) == pid) {
            status = StatusCode(raw);
        }
        collected += status ? 1 : 0;
    }
    if (collected > kKeptStatuses) {
        std::erase_if(g_children, [](const auto& child) { return child.second.has_value(); });
    }
}

// Waits until the process has ended; false on time-out.
bool WaitEnded(ProcessId pid, int timeoutMs) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno == ESRCH) {
        return true;
    }
    if (fd < 0) {  // a kernel without process descriptors: look every 10 ms
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Process::isAlive(pid)) {
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    pollfd item{fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&item, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0;
}

ProcessId Spawn(const std::string& program, std::vector<std::string> arguments) {
    arguments.front() = program;
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const bool searchPath = program.find('/') == std::string::npos;
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -rc;
    }
    return pid;
}

}  // namespace

bool ProcessEntry::answersTo(std::string_view query) const {
    const std::string_view wanted = WithoutExe(query);
    if (wanted.empty()) {
        return false;
    }
    if (WithoutExe(name) == wanted) {
        return true;
    }
    return std::any_of(aliases.begin(), aliases.end(),
                       [&](const std::string& alias) { return WithoutExe(alias) == wanted; });
}

ProcessId Process::spawn(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        throw std::system_error(ENOENT, std::generic_category(), "spawn: no program");
    }
    const std::string& given = arguments.front();
    const std::string mapped(WithoutExe(given));
    std::lock_guard<std::mutex> guard(g_childrenLock);
    CollectChildren();
    ProcessId pid = Spawn(mapped, arguments);
    if (pid < 0 && mapped != given && (pid == -ENOENT || pid == -EACCES)) {
        pid = Spawn(given, arguments);
    }
    if (pid < 0) {
        throw std::system_error(-pid, std::generic_category(), "spawn " + given);
    }
    g_children[pid] = std::nullopt;
    return pid;
}

ProcessId Process::spawnCommandLine(std::string_view commandLine) { return spawn(SplitCommandLine(commandLine)); }

ProcessId Process::runAs(const std::string& program, std::string_view parameters) {
    DebugOutput::write("runas " + program + ": no elevation on this system, started as this user");
    std::vector<std::string> arguments{program};
    for (auto& parameter : SplitArguments(parameters)) {
        arguments.push_back(std::move(parameter));
    }
    return spawn(arguments);
}

std::optional<int> Process::wait(ProcessId pid, int timeoutMs) {
    if (pid <= 0) {
        return -1;
    }
    bool child = false;
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        auto it = g_children.find(pid);
        if (it != g_children.end()) {
            child = true;
            if (it->second) {
                const int code = *it->second;
                g_children.erase(it);
                return code;
            }
        }
    }
    if (!WaitEnded(pid, timeoutMs)) {
        return std::nullopt;
    }
    if (!child) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_childrenLock);
    auto it = g_children.find(pid);
    if (it == g_children.end()) {
        return -1;  // another wait took the status meanwhile
    }
    int raw = 0;
    std::optional<int> code = it->second;
    if (!code && ::waitpid(pid, &raw, 0) == pid) {
        code = StatusCode(raw);
    }
    g_children.erase(it);
    return code ? *code : -1;
}

bool Process::isAlive(ProcessId pid) {
    if (pid <= 0) {
        return false;
    }
    const auto stat = ReadFileContents(ProcFile(pid, "stat"));
    if (!stat) {
        return false;
    }
    // "pid (name) S ...": the name may hold blanks and parentheses.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) {
        return false;
    }
    const char state = (*stat)[close + 2];
    if (state == 'Z' || state == 'X') {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        CollectChildren();
        return false;
    }
    return true;
}

std::vector<ProcessEntry> Process::list() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return entries;
    }
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || !InThisSession(static_cast<ProcessId>(pid))) {
            continue;
        }
        if (auto entry = ReadEntry(static_cast<ProcessId>(pid))) {
            entries.push_back(std::move(*entry));
        }
    }
    ::closedir(proc);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return entries;
}

std::vector<ProcessId> Process::findByName(std::string_view name) {
    std::vector<ProcessId> found;
    for (const auto& entry : list()) {
        if (entry.answersTo(name)) {
            found.push_back(entry.pid);
        }
    }
    return found;
}

bool Process::isRunning(std::string_view name) { return !findByName(name).empty(); }

std::string Process::nameOf(ProcessId pid) {
    const auto entry = pid > 0 ? ReadEntry(pid) : std::nullopt;
    return entry ? entry->name : std::string();
}

std::filesystem::path Process::executableOf(ProcessId pid) {
    const auto path = pid > 0 ? ExecutablePath(pid) : std::nullopt;
    return path ? std::filesystem::path(*path) : std::filesystem::path();
}

std::vector<std::string> Process::argumentsOf(ProcessId pid) {
    const auto text = pid > 0 ? ReadFileContents(ProcFile(pid, "cmdline")) : std::nullopt;
    return text ? SplitNulls(*text) : std::vector<std::string>();
}

bool Process::kill(ProcessId pid) {
    if (pid <= 0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        CollectChildren();
        const auto child = g_children.find(pid);
        if (child != g_children.end()) {
            // A child already collected has given up its id, which may name
            // another process by now.
            return !child->second && ::kill(pid, SIGKILL) == 0;
        }
    }
    return InThisSession(pid) && ::kill(pid, SIGKILL) == 0;
}

bool Process::killByName(std::string_view name) {
    const auto found = findByName(name);
    return !found.empty() && kill(found.front());
}

}  // namespace platform
