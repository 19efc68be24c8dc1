#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

// The one transfer hub of the process: every transfer runs on its libcurl
// multi handle. A caller hands in its easy handle and drives the hub until
// that handle is done, so each call gets the result of its own transfer
// however many run at once. RemoveTask from another thread stops the
// transfers filed under a key at once: it only marks them and wakes the
// waiting driver, never waiting for a pass itself.
class HttpMultiClient {
public:
    static HttpMultiClient& GetInstance();

    HttpMultiClient(const HttpMultiClient&) = delete;
    HttpMultiClient& operator=(const HttpMultiClient&) = delete;

    // Runs the easy handle's transfer, filed under `key`, to its end: its
    // libcurl result, or -1 when RemoveTask stopped it. The handle stays the
    // caller's.
    int Perform(CURL* easy, const std::string& key);
    // Stops every transfer filed under the key; nothing when there is none.
    void RemoveTask(const std::string& key);
    // A transfer filed under the key is to stop (a callback holding its
    // transfer looks here).
    bool IsStopping(const std::string& key);

private:
    HttpMultiClient();

    struct Transfer {
        CURL* easy;
        std::string key;
    };

    // With _driveMutex: hands new handles to the multi handle, takes out
    // the stopped ones and notes the finished ones in _results.
    void Settle();

    CURLM* _multi;
    std::mutex _driveMutex;  // one thread drives the multi handle at a time
    std::mutex _mutex;       // guards what follows; never held across a wait
    std::vector<Transfer> _inFlight;
    std::vector<CURL*> _toAdd;
    std::set<CURL*> _toStop;
    std::map<CURL*, int> _results;
};
