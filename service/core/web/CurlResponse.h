#pragma once

#include <string>

// The outcome of one CurlHttpClient transfer.
class CurlResponse {
public:
    int Code() const { return _code; }  // libcurl's result, 0 for success
    long Status() const { return _status; }
    const std::string& Body() const { return _body; }
    // libcurl's text for the result code.
    std::string ErrorText() const;
    // Anything but a 2xx status: a redirect or an error page is no answer.
    bool IsHttpError() const { return _status < 200 || _status >= 300; }

    void SetCode(int code) { _code = code; }
    void SetStatus(long status) { _status = status; }
    void AppendBody(const char* data, std::size_t size) { _body.append(data, size); }

private:
    int _code = 0;
    long _status = 200;
    std::string _body;
};
