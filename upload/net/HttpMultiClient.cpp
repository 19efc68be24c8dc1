#include "upload/net/HttpMultiClient.h"

#include <curl/curl.h>

#include <algorithm>

#include "common/log/Log.h"

namespace {

// Result of a transfer that RemoveTask stopped.
constexpr int kStopped = -1;
// Longest wait for socket activity; RemoveTask and new handles wake it sooner.
constexpr int kPollMs = 1000;

}  // namespace

HttpMultiClient& HttpMultiClient::GetInstance() {
    static HttpMultiClient* const hub = new HttpMultiClient();  // lives to the end of the process
    return *hub;
}

HttpMultiClient::HttpMultiClient() : _multi(curl_multi_init()) { curl_multi_setopt(_multi, CURLMOPT_MAXCONNECTS, 2L); }

int HttpMultiClient::Perform(CURL* easy, const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _inFlight.push_back(Transfer{easy, key});
        _toAdd.push_back(easy);
    }
    curl_multi_wakeup(_multi);  // a driver waiting now takes the handle in
    for (;;) {
        std::lock_guard<std::mutex> drive(_driveMutex);
        Settle();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (const auto done = _results.find(easy); done != _results.end()) {
                const int result = done->second;
                _results.erase(done);
                const auto at = std::find_if(_inFlight.begin(), _inFlight.end(),
                                             [easy](const Transfer& t) { return t.easy == easy; });
                const auto index = at - _inFlight.begin();
                _inFlight.erase(at);
                if (result != kStopped) {
                    Log::Info("curl [", index, "] completed with status: ", result);
                }
                return result;
            }
        }
        int running = 0;
        curl_multi_perform(_multi, &running);
        Settle();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_results.count(easy) != 0) {
                continue;
            }
        }
        curl_multi_poll(_multi, nullptr, 0, kPollMs, nullptr);
    }
}

void HttpMultiClient::Settle() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (CURL* easy : _toAdd) {
        curl_multi_add_handle(_multi, easy);
    }
    _toAdd.clear();
    for (CURL* easy : _toStop) {
        if (_results.count(easy) == 0) {
            curl_multi_remove_handle(_multi, easy);
            _results[easy] = kStopped;
        }
    }
    _toStop.clear();
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(_multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            CURL* easy = message->easy_handle;
            const int result = message->data.result;
            curl_multi_remove_handle(_multi, easy);
            _results[easy] = result;
        }
    }
}

void HttpMultiClient::RemoveTask(const std::string& key) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Transfer& transfer : _inFlight) {
            if (transfer.key == key) {
                _toStop.insert(transfer.easy);
                found = true;
            }
        }
    }
    if (found) {
        curl_multi_wakeup(_multi);
    }
}

bool HttpMultiClient::IsStopping(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_inFlight.begin(), _inFlight.end(), [this, &key](const Transfer& transfer) {
        return transfer.key == key && _toStop.count(transfer.easy) != 0;
    });
}
