#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "service/core/web/CurlForm.h"

// One POST for CurlHttpClient, copied into the transfer.
class CurlRequest {
public:
    // Called as the bytes go out: (user data, sent, total to send).
    using ProgressFunction = void (*)(void* userData, double sent, double total);

    void SetUserData(void* userData) { _userData = userData; }
    void SetUrl(std::string url) { _url = std::move(url); }
    void SetQuery(std::string query) { _query = std::move(query); }
    void SetBody(std::string body) { _body = std::move(body); }
    void SetName(std::string name) { _name = std::move(name); }
    void SetHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    void SetForm(const CurlForm* form) { _form = form; }
    void SetProgressFunction(ProgressFunction function) { _progress = function; }
    // A flag that ends the transfer at its next progress report when set
    // (the service's shut-down).
    void SetCancelFlag(const std::atomic<bool>* cancel) { _cancel = cancel; }

    const std::string& Url() const { return _url; }
    const std::string& Query() const { return _query; }
    const std::string& Body() const { return _body; }
    const std::vector<std::string>& Headers() const { return _headers; }
    const CurlForm* Form() const { return _form; }
    bool Cancelled() const { return _cancel != nullptr && _cancel->load(); }

    // Under the process-wide progress lock: nothing for a total of 0, else
    // the progress function with the user data when both are set.
    void ReportProgress(double total, double sent) const;

private:
    void* _userData = nullptr;
    std::string _url;
    std::string _query;
    std::string _body;
    std::string _name;
    std::vector<std::string> _headers;
    const CurlForm* _form = nullptr;
    ProgressFunction _progress = nullptr;
    const std::atomic<bool>* _cancel = nullptr;
};
