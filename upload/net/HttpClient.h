#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/net/CurlEasy.h"

// Every HTTP exchange of the upload tool: one libcurl transfer per call,
// driven by the process-wide hub (HttpMultiClient) and waited for by the
// caller. Another thread stops the transfers of a lesson by their key.
//
//     HttpRequest request;
//     request.url = base + "prepare";
//     request.SetBody(JoinParamsEncoded(list));
//     HttpClient client;
//     HttpResponse response = client.Post(request, "");
//     if (response.Succeeded()) { ... response.body ... }

// A part of a file: `length` bytes from `offset` (-1: to the file's end).
struct FileSlice {
    std::string path;
    std::int64_t offset = 0;
    std::int64_t length = -1;
};

// A multipart form: text fields in order, then at most one file part named
// "file".
class HttpForm {
public:
    struct FilePart {
        FileSlice slice;
        std::string contentType;
        std::string fileName;  // as the server sees it
    };

    void AddField(std::string name, std::string value);
    // The slice's file as the part "file"; false, with no part, when the
    // file cannot be read.
    bool AddFile(FileSlice slice, std::string contentType, std::string fileName = "");

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
    const std::vector<FilePart>& Files() const { return _files; }
    bool hasFile() const { return !_files.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> _fields;
    std::vector<FilePart> _files;
};

struct HttpRequest {
    // Called with the context as bytes move: (context, now, total); a
    // non-zero result aborts the transfer. A file or form transfer without
    // both is aborted at its first report.
    using Progress = std::function<int(void* context, double now, double total)>;
    // Whether the transfer may go on, waiting up to the time for it; false
    // ends the transfer at its next received block.
    using MayGoOn = std::function<bool(int waitMs)>;

    void* progressContext = nullptr;
    std::string key;  // the transfer key: HttpMultiClient::RemoveTask stops it
    std::string url;
    std::string query;                 // appended after "?" when not empty, as it stands
    std::string body;                  // sent as the body of a POST when not empty
    std::vector<std::string> headers;  // "Name:value" lines
    const HttpForm* form = nullptr;
    Progress progress;
    MayGoOn mayGoOn;
    FileSlice file;  // the source of a PUT

    void SetBody(std::string text) { body = std::move(text); }
    void SetProgress(Progress function) { progress = std::move(function); }
};

struct HttpResponse {
    int curlCode = 0;      // the first refused option's result, else the transfer's
    int httpStatus = 200;  // the answer's status after a transfer that ended well, else 200
    std::string body;      // at most HttpClient::kMaxAnswerBytes: a longer answer fails the transfer
    std::string headers;   // every header line as received
    std::string etag;      // lower case, without quotes
    // The request body's length as sent, and how much of it had gone out
    // when the final answer's status line came (-1: unknown, no answer).
    std::int64_t requestBytes = -1;
    std::int64_t sentBeforeAnswer = -1;

    // The transfer ended and the status is from 200 to 300.
    bool Succeeded() const { return curlCode == 0 && httpStatus >= 200 && httpStatus <= 300; }
    // The whole request body had gone out before the server answered: only
    // then can the answer speak of the bytes sent.
    bool AnsweredAfterWholeBody() const { return requestBytes >= 0 && sentBeforeAnswer == requestBytes; }
};

// How long a transfer may be slow: below `lowSpeedBytes` a second for
// `lowSpeedSeconds` ends it, and a request without a file or form may take
// `smallRequestSeconds` in all. A silent server cannot hold the uploads.
struct HttpLimits {
    long connectSeconds = 5;
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    long smallRequestSeconds = 60;
};

class HttpClient {
public:
    // The answers of the servers are short JSON texts; a longer answer is
    // no answer of theirs and ends the transfer.
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

    HttpResponse Get(HttpRequest request);
    HttpResponse PutFile(HttpRequest request, const std::string& key);
    HttpResponse Post(HttpRequest request, const std::string& key);

    // The limits of every later transfer of the process.
    static void SetLimits(const HttpLimits& limits);
    static HttpLimits Limits();
};

using lumo::net::CurlErrorText;
using lumo::net::UrlEncode;
