#pragma once

// libcurl's global state for as long as an object lives: every client
// object holds one, and libcurl counts the holders.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};
