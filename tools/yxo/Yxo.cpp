// The update-check library's stand-in ("libyxo.so" in the service's
// "update" folder). It answers YXOCheckUpdateInfo with the text of
// "yxo.json" beside it (what a test or an installer puts there), or with
// failure (1) when that file is missing, and appends one line per call to
// "yxo.calls" beside it, so that tests can count the questions.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The library is not told the caller's buffer size; the callers give 10240.
constexpr std::size_t kAnswerLimit = 10239;

std::string OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return "";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int YXOCheckUpdateInfo(char* buffer) {
    const std::string folder = OwnFolder();
    std::ofstream(folder + "yxo.calls", std::ios::app) << "check\n";
    std::ifstream answer(folder + "yxo.json", std::ios::binary);
    if (!answer) return 1;
    const std::string text((std::istreambuf_iterator<char>(answer)), {});
    const std::size_t length = text.size() < kAnswerLimit ? text.size() : kAnswerLimit;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return 0;
}
