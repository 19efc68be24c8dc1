#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upload/net/HttpClient.h"
#include "upload/net/RequestParams.h"
#include "upload/net/RequestSigner.h"
#include "upload/net/TransferGate.h"
#include "upload/net/UploadParams.h"

// The upload tool's exchanges with the course and upload servers: the
// clock, the application key, upload contexts, the files and forms of a
// lesson, and the notice that a file is whole. Requests are signed by the
// RequestSigner; every transfer asks the TransferGate whether it may go on
// and reports its progress there. Any thread.
//
// Results: 0, else the libcurl result, the HTTP status outside 200 to 300,
// or 3 for an answer that cannot be used.
class UploadServer {
public:
    struct Addresses {
        std::string uploadVideoAddress;  // the upload server's base address
        std::string apiBaseUrl;          // the course web service's base address
        // The course server's clock: "http://" + host + "/lumo/checkoutNet.action".
        std::string clockAddress;
        // A text of UPLOAD_CONFIG (the callback addresses), read at each use.
        std::function<std::string(const std::string& key)> uploadConfig;
    };

    UploadServer(Addresses addresses, RequestSigner& signer, TransferGate& gate)
        : _addresses(std::move(addresses)), _signer(signer), _gate(gate) {}

    const Addresses& GetAddresses() const { return _addresses; }
    // The callback address of UPLOAD_CONFIG under the key; empty without one.
    std::string Config(const char* key) const;

    // Leaves the time as it was on failure.
    void GetServerTime(std::int64_t* timeMs);
    int GetAppKey(std::string* appKey);
    // The storage name of a chunked video: the course web service's
    // application key, the local time and a new GUID. 0, or the failure of
    // the key request with `text` unchanged.
    int MakeFilePath(std::string* text);
    // Opens an upload context for one file of the lesson; its type is
    // "video", "audio", "audioOff" or "zip".
    int PrepareUpload(int chunks, std::string* contextId, UploadParams* params, std::string weikeId, std::string type,
                      std::string mainVideoId);
    // Asks again for the upload parameters of the context.
    int PrepareContext(int chunks, std::string* contextId, UploadParams* params);
    // Closes a chunked upload ("complete") or reports a file stored in one
    // piece ("updateFile"): 0 accepted, 3 not.
    int CompleteUpload(std::string contextId, std::string md5);
    int UpdateFile(std::uint64_t length, int status, std::string contextId, std::string md5);

    // One file (PUT) or form (POST) with progress reports for the lesson
    // `key`: 0 done, 1 nothing to send, 2 failed.
    int UploadFile(std::vector<std::string> headers, std::string* outBody, const std::string* key, std::string* outEtag,
                   std::string url, FileSlice file);
    int PostForm(const HttpForm* form, std::string* outBody, const std::string* key, std::string* outEtag,
                 std::string url, std::string label);

private:
    // A request whose transfer ends when the gate closes.
    HttpRequest Request(std::string url);
    int NotifyFileServer(const std::string& method, const ParamList& signedList, const ParamList& sentTail,
                         const char* successLine);
    template <typename Send>
    int Transfer(std::string* outBody, std::string* outEtag, const std::string& url, const std::string& label,
                 HttpRequest request, Send send);

    Addresses _addresses;
    RequestSigner& _signer;
    TransferGate& _gate;
};
