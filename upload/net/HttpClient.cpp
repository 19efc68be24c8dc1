#include "upload/net/HttpClient.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <mutex>

#include "common/log/Log.h"
#include "common/net/CurlEasy.h"
#include "platform/UniqueFd.h"
#include "upload/net/HttpMultiClient.h"

namespace {

// Files go out in large blocks, the largest libcurl takes.
constexpr long kUploadBufferBytes = 2 * 1024 * 1024;
// The longest wait on the gates per received block.
constexpr int kGateWaitMs = 200;

std::mutex g_limitsMutex;
HttpLimits g_limits;

// Serialises every progress report of every transfer.
std::mutex g_progressMutex;

// The open file of a slice and the read position in it.
struct SliceSource {
    platform::UniqueFd fd;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int64_t position = 0;  // from offset

    // Opens the slice; false when the file cannot be opened, measured or
    // does not hold the slice.
    bool Open(const FileSlice& slice) {
        fd.reset(::open(slice.path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (!fd || ::fstat(fd.get(), &status) != 0 || slice.offset < 0 || slice.offset > status.st_size) {
            return false;
        }
        offset = slice.offset;
        length = slice.length < 0 ? status.st_size - offset : slice.length;
        return offset + length <= status.st_size;
    }
};

size_t ReadSlice(char* buffer, size_t size, size_t count, void* data) {
    auto* source = static_cast<SliceSource*>(data);
    const std::int64_t want =
        std::min<std::int64_t>(static_cast<std::int64_t>(size * count), source->length - source->position);
    if (want <= 0) {
        return 0;
    }
    const ssize_t got = ::pread(source->fd.get(), buffer, static_cast<size_t>(want), source->offset + source->position);
    if (got < 0) {
        return CURL_READFUNC_ABORT;
    }
    source->position += got;
    return static_cast<size_t>(got);
}

int SeekSlice(void* data, curl_off_t offset, int origin) {
    auto* source = static_cast<SliceSource*>(data);
    if (origin != SEEK_SET || offset < 0 || offset > source->length) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    source->position = offset;
    return CURL_SEEKFUNC_OK;
}

struct Transfer {
    HttpRequest* request;
    HttpResponse* response;
    CURL* easy;
};

size_t WriteBodyCallback(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->response->body.size() + size * count > HttpClient::kMaxAnswerBytes) {
        Log::Error("answer of ", transfer->request->url, " cut: longer than ", HttpClient::kMaxAnswerBytes, " bytes");
        return 0;  // the library ends the transfer with its write error
    }
    transfer->response->body.append(data, size * count);
    if (transfer->request->mayGoOn && !transfer->request->mayGoOn(kGateWaitMs)) {
        std::cout << "curl回调中遇到终止命令" << std::endl;
        return 0;  // the library ends the transfer with its write error
    }
    return size * count;
}

// Keeps the header lines; a strong ETag's value, lower case and without its
// quotes, is the file's digest as the storage computed it.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    HttpResponse* response = transfer->response;
    const std::string line(data, size * count);
    response->headers += line;
    if (line.starts_with("HTTP/")) {
        // A final answer (not "100 Continue"): how much of the body had gone
        // out by now tells whether the server can have read it all.
        const std::size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, 1, "1") != 0) {
            curl_off_t sent = -1;
            curl_easy_getinfo(transfer->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
            response->sentBeforeAnswer = sent;
        }
        return size * count;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon != 4 || strncasecmp(line.c_str(), "etag", 4) != 0) {
        return size * count;
    }
    std::string value = line.substr(colon + 1);
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
    value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
    if (value.starts_with("W/")) {
        value.clear();  // a weak tag is no digest of the bytes
    } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    response->etag = value;
    return size * count;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
    auto* request = static_cast<HttpRequest*>(user);
    std::lock_guard<std::mutex> lock(g_progressMutex);
    if (!request->progress || request->progressContext == nullptr) {
        return -1;
    }
    if (upTotal > 0) {
        std::cout << " progress:" << static_cast<double>(upNow) / static_cast<double>(upTotal) * 100 << "%"
                  << std::endl;
    }
    return request->progress(request->progressContext, static_cast<double>(upNow), static_cast<double>(upTotal));
}

// The limits of a transfer: a request without a file or form has an
// overall limit too.
lumo::net::CurlLimits TransferLimits(bool small) {
    const HttpLimits limits = HttpClient::Limits();
    return {limits.connectSeconds, limits.lowSpeedBytes, limits.lowSpeedSeconds,
            small ? limits.smallRequestSeconds : 0};
}

// What one transfer holds until it ends.
struct Call {
    lumo::net::CurlEasy curl;
    std::vector<std::unique_ptr<SliceSource>> sources;
    Transfer transfer{};

    explicit Call(bool small) : curl(TransferLimits(small)) {}

    template <typename T>
    void Set(CURLoption option, T value) {
        curl.Set(option, value);
    }

    // The address, the body sink and the header list every transfer gets.
    void Common(HttpRequest& request, HttpResponse& response) {
        transfer = Transfer{&request, &response, curl.Handle()};
        const std::string url = request.query.empty() ? request.url : request.url + "?" + request.query;
        Set(CURLOPT_URL, url.c_str());
        for (const std::string& line : request.headers) {
            curl.AddHeader(line);
        }
        Set(CURLOPT_WRITEFUNCTION, &WriteBodyCallback);
        Set(CURLOPT_WRITEDATA, &transfer);
        Set(CURLOPT_HEADERFUNCTION, &HeaderCallback);
        Set(CURLOPT_HEADERDATA, &transfer);
    }

    void WithProgress(HttpRequest& request) {
        curl.WatchProgress(&ProgressCallback, &request);
        Set(CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    }

    // Opens a slice for reading; null when it cannot be read.
    SliceSource* Source(const FileSlice& slice) {
        auto source = std::make_unique<SliceSource>();
        if (!source->Open(slice)) {
            return nullptr;
        }
        sources.push_back(std::move(source));
        return sources.back().get();
    }

    HttpResponse Run(HttpResponse& response, const std::string& key) {
        if (curl.Prepare() != CURLE_OK) {
            response.curlCode = curl.Failed();
            return response;
        }
        const int result = HttpMultiClient::GetInstance().Perform(curl.Handle(), key);
        if (result < 0) {  // stopped by its key
            response.httpStatus = 0;
            return response;
        }
        response.curlCode = result;
        curl_off_t bodyBytes = -1;
        curl_easy_getinfo(curl.Handle(), CURLINFO_CONTENT_LENGTH_UPLOAD_T, &bodyBytes);
        response.requestBytes = bodyBytes;
        if (result == CURLE_OK) {
            response.httpStatus = static_cast<int>(curl.ResponseCode());
        }
        return response;
    }
};

}  // namespace

void HttpForm::AddField(std::string name, std::string value) {
    _fields.emplace_back(std::move(name), std::move(value));
}

bool HttpForm::AddFile(FileSlice slice, std::string contentType, std::string fileName) {
    SliceSource probe;
    if (!probe.Open(slice)) {
        return false;
    }
    if (fileName.empty()) {
        const std::size_t slash = slice.path.find_last_of('/');
        fileName = slash == std::string::npos ? slice.path : slice.path.substr(slash + 1);
    }
    _files.push_back(FilePart{std::move(slice), std::move(contentType), std::move(fileName)});
    return true;
}

void HttpClient::SetLimits(const HttpLimits& limits) {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_limits = limits;
}

HttpLimits HttpClient::Limits() {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_limits;
}

HttpResponse HttpClient::Get(HttpRequest request) {
    HttpResponse response;
    Call call(true);
    call.Common(request, response);
    return call.Run(response, "");
}

HttpResponse HttpClient::PutFile(HttpRequest request, const std::string& key) {
    HttpResponse response;
    Call call(false);
    SliceSource* source = call.Source(request.file);
    if (source == nullptr) {
        response.curlCode = CURLE_UNSUPPORTED_PROTOCOL;  // 1: nothing was sent
        return response;
    }
    call.Common(request, response);
    call.Set(CURLOPT_UPLOAD, 1L);
    call.Set(CURLOPT_READFUNCTION, &ReadSlice);
    call.Set(CURLOPT_READDATA, source);
    call.Set(CURLOPT_SEEKFUNCTION, &SeekSlice);
    call.Set(CURLOPT_SEEKDATA, source);
    call.Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source->length));
    call.WithProgress(request);
    return call.Run(response, key);
}

HttpResponse HttpClient::Post(HttpRequest request, const std::string& key) {
    HttpResponse response;
    const HttpForm* form = request.form;
    Call call(form == nullptr);
    call.Common(request, response);
    call.Set(CURLOPT_POST, 1L);
    if (form != nullptr) {
        for (const auto& [name, value] : form->Fields()) {
            curl_mimepart* part = curl_mime_addpart(call.curl.Form());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.c_str(), value.size());
        }
        for (const HttpForm::FilePart& file : form->Files()) {
            SliceSource* source = call.Source(file.slice);
            if (source == nullptr) {
                response.curlCode = CURLE_READ_ERROR;
                return response;
            }
            curl_mimepart* part = curl_mime_addpart(call.curl.Form());
            curl_mime_name(part, "file");
            curl_mime_filename(part, file.fileName.c_str());
            curl_mime_type(part, file.contentType.c_str());
            curl_mime_data_cb(part, source->length, &ReadSlice, &SeekSlice, nullptr, source);
        }
        call.WithProgress(request);
    } else {
        call.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        call.Set(CURLOPT_POSTFIELDS, request.body.c_str());
    }
    return call.Run(response, key);
}
