#include "service/windows/SpeedProbe.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "common/log/LogFront.h"
#include "platform/DebugOutput.h"
#include "platform/TickCount.h"
#include "service/core/web/CurlUploader.h"

namespace {

// Failures of the transfer that mean the address is out of reach; any
// other failure is the test's own.
bool IsUnreachable(int result) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return true;
        default:
            return false;
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SpeedProbe::SpeedProbe(std::filesystem::path programFolder, std::string url, const std::atomic<bool>& stop)
    : _file(std::move(programFolder) / "test.zip"), _url(std::move(url)), _stop(stop) {}

SpeedProbe::~SpeedProbe() { Join(); }

void SpeedProbe::Start() {
    _thread.Rearm();
    _thread.Start([this] { RunSpeedTest(); });
}

void SpeedProbe::Join() { _thread.Stop(); }

bool SpeedProbe::WriteTestFile() const {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(_file.c_str(), "w+"));
    if (!file) return false;
    std::vector<char> block(kBlockSize, 0);
    block[0] = '1';
    for (int i = 0; i < kBlocks; ++i) {
        if (std::fwrite(block.data(), 1, block.size(), file.get()) != block.size()) return false;
    }
    return std::fflush(file.get()) == 0;
}

int SpeedProbe::RunSpeedTest() {
    int speed = kFailed;
    int result = -1;
    std::int64_t size = 0;
    std::uint32_t elapsed = 0;
    if (!WriteTestFile()) {
        Log::Warning("speed test: ", _file.string(), " cannot be written");
    } else {
        size = GetFileSize(_file);
        CurlUploader uploader(&_stop);
        const std::uint32_t t1 = platform::TickCount::now();
        result = uploader.PostZip(_url, _file.string());
        elapsed = platform::TickCount::now() - t1;
        if (result == 0) {
            speed = elapsed != 0 ? static_cast<int>(static_cast<double>(size) / 1024 / (elapsed / 1000.0))
                                 : static_cast<int>(size / 1024);
        } else if (IsUnreachable(result)) {
            speed = kNoNetwork;
        } else {
            Log::Warning("speed test: the upload failed with ", result, ", HTTP status ", uploader.LastHttpStatus());
        }
    }
    std::error_code ignored;
    std::filesystem::remove(_file, ignored);
    platform::DebugOutput::write("speed test: result " + std::to_string(result) + ", " + std::to_string(elapsed) +
                                 " ms, " + std::to_string(size) + " bytes, " + std::to_string(speed) + " KB/s");
    _speedKBps = speed;
    _done = true;
    return 0;
}

std::int64_t SpeedProbe::GetFileSize(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}
