// A stand-in for the maker's speech SDK: no recognition, a script instead.
// The folder named by LUMO_QORVREC_FOLDER (else the library's own) holds
// "qorvrecSDK.script", read at initialize: blocks separated by lines
// "session", the n-th block played on the SDK's thread after the process's
// n-th sessionBegin (counted across a destroy and a new initialize, so that a
// re-initialized SDK goes on with the next block), one step a line:
//     id TEXT       the session-id callback
//     wait BYTES    until putRecordData took that many bytes in the session
//     result TEXT   the result callback
//     finish CODE   the finish-code callback
// Every call is appended to "qorvrecSDK.log" in that folder as one line:
// the call, its arguments (the secret only by its length), "on-callback"
// when it came on the SDK's own thread, and "t=MS" (the monotonic clock).
#include "common/speech/QorvrecSdk.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Sdk {
    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    QorvrecCallbacks callbacks{};
    std::vector<std::vector<std::string>> sessions;  // the script's blocks
    std::size_t nextSession = 0;
    std::deque<std::string> steps;  // of the open session
    long long sessionBytes = 0;
    bool open = false;
    bool stopping = false;
    std::thread worker;
    std::thread::id workerId;
    // A worker that destroy, called from its own callback, could not join;
    // the next initialize joins it.
    std::thread ended;
};

Sdk& State() {
    static Sdk* const sdk = new Sdk;
    return *sdk;
}

fs::path Folder() {
    if (const char* folder = std::getenv("LUMO_QORVREC_FOLDER")) return folder;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&Folder), &info) != 0 && info.dli_fname) {
        return fs::path(info.dli_fname).parent_path();
    }
    return ".";
}

void Log(const std::string& line) {
    Sdk& sdk = State();
    const bool onCallback = std::this_thread::get_id() == sdk.workerId;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::ofstream(Folder() / "qorvrecSDK.log", std::ios::app)
        << line << (onCallback ? " on-callback" : "") << " t=" << ms << "\n";
}

void Run() {
    Sdk& sdk = State();
    std::unique_lock lock(sdk.mutex);
    while (!sdk.stopping) {
        if (!sdk.open || sdk.steps.empty()) {
            sdk.changed.wait(lock);
            continue;
        }
        std::istringstream step(sdk.steps.front());
        std::string verb, rest;
        step >> verb;
        std::getline(step >> std::ws, rest);
        if (verb == "wait" && sdk.sessionBytes < std::atoll(rest.c_str())) {
            sdk.changed.wait(lock);
            continue;
        }
        sdk.steps.pop_front();
        const QorvrecCallbacks callbacks = sdk.callbacks;
        lock.unlock();
        if (verb == "id" && callbacks.onSessionId) callbacks.onSessionId(rest.c_str());
        if (verb == "result" && callbacks.onResult) callbacks.onResult(rest.c_str());
        if (verb == "finish" && callbacks.onFinishCode) callbacks.onFinishCode(std::atoi(rest.c_str()));
        lock.lock();
    }
}

std::vector<std::vector<std::string>> ReadScript() {
    std::vector<std::vector<std::string>> sessions;
    std::ifstream in(Folder() / "qorvrecSDK.script");
    std::string line;
    while (std::getline(in, line)) {
        if (line == "session") {
            sessions.emplace_back();
        } else if (!line.empty() && !sessions.empty()) {
            sessions.back().push_back(line);
        }
    }
    return sessions;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int initialize(const QorvrecCallbacks* callbacks) {
    Log("initialize");
    Sdk& sdk = State();
    std::thread ended;
    {
        std::lock_guard lock(sdk.mutex);
        if (sdk.ended.joinable() && sdk.ended.get_id() != std::this_thread::get_id()) ended = std::move(sdk.ended);
    }
    if (ended.joinable()) ended.join();
    std::lock_guard lock(sdk.mutex);
    if (callbacks == nullptr || sdk.worker.joinable()) return -1;
    sdk.callbacks = *callbacks;
    sdk.sessions = ReadScript();
    sdk.stopping = false;
    sdk.worker = std::thread(Run);
    sdk.workerId = sdk.worker.get_id();
    return 0;
}

__attribute__((visibility("default"))) int sessionBegin(const char* appId, const char* keyId, const char* secret,
                                                        const char* mode, const char* domain) {
    Log(std::string("sessionBegin ") + appId + " " + keyId + " secret:" + std::to_string(std::string(secret).size()) +
        " " + mode + " " + domain);
    Sdk& sdk = State();
    std::lock_guard lock(sdk.mutex);
    sdk.open = true;
    sdk.sessionBytes = 0;
    sdk.steps.clear();
    if (sdk.nextSession < sdk.sessions.size()) {
        const auto& steps = sdk.sessions[sdk.nextSession++];
        sdk.steps.assign(steps.begin(), steps.end());
    }
    sdk.changed.notify_all();
    return 0;
}

__attribute__((visibility("default"))) int putRecordData(const void* bytes, int length) {
    Log("putRecordData " + std::to_string(length));
    Sdk& sdk = State();
    std::lock_guard lock(sdk.mutex);
    if (!sdk.open || bytes == nullptr || length < 0) return -1;
    sdk.sessionBytes += length;
    sdk.changed.notify_all();
    return 0;
}

__attribute__((visibility("default"))) int sessionEnd() {
    Log("sessionEnd");
    Sdk& sdk = State();
    std::lock_guard lock(sdk.mutex);
    sdk.open = false;
    sdk.steps.clear();
    return 0;
}

__attribute__((visibility("default"))) int destroy() {
    Log("destroy");
    Sdk& sdk = State();
    std::thread worker;
    {
        std::lock_guard lock(sdk.mutex);
        sdk.stopping = true;
        sdk.open = false;
        worker = std::move(sdk.worker);
        sdk.changed.notify_all();
    }
    if (!worker.joinable()) return 0;
    if (worker.get_id() == std::this_thread::get_id()) {
        // Called from its own callback the thread cannot be joined: it ends
        // on its own and the next initialize joins it.
        std::lock_guard lock(sdk.mutex);
        sdk.ended = std::move(worker);
        return 0;
    }
    worker.join();
    return 0;
}
}
