#include "upload/engine/RequestSigning.h"

#include <Poco/Base64Encoder.h>
#include <Poco/DigestEngine.h>
#include <Poco/HMACEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/SHA1Engine.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/app/CodePage.h"
#include "common/log/Log.h"

namespace {

constexpr std::size_t kMd5BlockBytes = 8192;

void Md5Failure(const std::string& text) { Log::Error(text); }

}  // namespace

int MakeToken(const SigningKeys& keys, std::string path, Json::Value* out, std::int64_t expires, std::string query) {
    Poco::HMACEngine<Poco::SHA1Engine> hmac(keys.signKey);
    hmac.update(lumo::app::AnsiToUtf8(path + "?" + query));
    const Poco::DigestEngine::Digest& digest = hmac.digest();
    std::ostringstream base64;
    {
        Poco::Base64Encoder encoder(base64);
        encoder.rdbuf()->setLineLength(0);
        encoder.write(reinterpret_cast<const char*>(digest.data()), static_cast<std::streamsize>(digest.size()));
        encoder.close();
    }
    std::string token = base64.str();
    std::replace(token.begin(), token.end(), '+', '-');
    std::replace(token.begin(), token.end(), '/', '_');
    (*out)["token"] = token;
    (*out)["appKey"] = keys.appKey;
    (*out)["expires"] = static_cast<double>(expires);
    return 0;
}

std::optional<std::string> Md5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Md5Failure("FATAL ERROR: " + path + " can't be opened");
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    Poco::MD5Engine md5;
    char block[kMd5BlockBytes];
    std::streamoff fed = 0;
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        md5.update(block, static_cast<unsigned>(in.gcount()));
        fed += in.gcount();
    }
    if (size < 0 || fed != size) {
        Md5Failure("FATAL ERROR: read " + path + " failed!");
        return std::nullopt;
    }
    return Poco::DigestEngine::digestToHex(md5.digest());
}
