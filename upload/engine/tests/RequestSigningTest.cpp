// Request signing checked against Python's hmac, hashlib and base64 on the
// same texts and key.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/WallClock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "upload/engine/RequestSigning.h"
#include "upload/engine/fileupload.h"

namespace {

const SigningKeys kKeys{"0f1e2d3c4b5a69788796a5b4c3d2e1f0", "lumoTest"};

// What Python makes of the same signature: URL-safe Base64 of HMAC-SHA1.
std::string PythonToken(const std::string& key, const std::string& text) {
    int code = -1;
    std::string out = lumo::test::CommandOutput(
        {"/usr/bin/python3", "-c",
         "import base64,hashlib,hmac,sys;"
         "print(base64.urlsafe_b64encode(hmac.new(sys.argv[1].encode(),sys.argv[2].encode(),hashlib.sha1).digest())"
         ".decode())",
         key, text},
        &code);
    EXPECT_EQ(code, 0) << out;
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string PythonMd5(const std::string& path) {
    std::string out = lumo::test::CommandOutput(
        {"/usr/bin/python3", "-c", "import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
         path});
    return out.substr(0, out.find('\n'));
}

TEST(RequestSigning, ParameterTexts) {
    EXPECT_EQ(JoinParamsSorted({{"chunks", "2"}, {"chunkNo", "1"}, {"appKey", "k"}, {"a", "1"}}),
              "a=1&appKey=k&chunkNo=1&chunks=2");
    EXPECT_EQ(JoinParams({}), "");
    EXPECT_EQ(JoinParams({{"md5", "x"}}), "md5=x");
    EXPECT_EQ(JoinParams({{"b", "2"}, {"a", "1=2&3"}}), "b=2&a=1=2&3");
    EXPECT_EQ(Int64ToString(-9007199254740993), "-9007199254740993");
    EXPECT_EQ(UInt64ToString(18446744073709551615u), "18446744073709551615");
    const std::string stamp = LocalTimeStamp();
    EXPECT_EQ(stamp.size(), 17u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
}

TEST(RequestSigning, TokensMatchPythonHmac) {
    struct Case {
        std::string path;
        std::string query;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/upload/prepare", "appKey=lumoTest&expires=1700000000000&method=prepare"},
        {"http://127.0.0.1:8080/upload/3/upload", "appKey=lumoTest&chunkNo=3&contextId=c-1&expires=1"},
        {"https://上传.example/v1/complete", "fileName=第一课.mp4&md5=d41d8cd98f00b204e9800998ecf8427e"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Json::Value out;
        EXPECT_EQ(MakeToken(kKeys, c.path, &out, 1700000000123, c.query), 0);
        const std::string token = out["token"].asString();
        EXPECT_EQ(token, PythonToken(kKeys.signKey, c.path + "?" + c.query));
        EXPECT_EQ(token.size(), 28u);
        EXPECT_EQ(token.back(), '=');
        EXPECT_EQ(token.find_first_of("+/"), std::string::npos);
        EXPECT_EQ(out["appKey"].asString(), "lumoTest");
        EXPECT_EQ(static_cast<std::int64_t>(out["expires"].asDouble()), 1700000000123);
    }
}

// The engine signs the method's address with its expiry value: the clock in
// whole seconds at start, as the requests of a lesson then set it.
TEST(RequestSigning, EngineSignsTheMethodAddress) {
    platform::WallClock::setSource(
        [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000789)); });
    fileupload::Setup setup;
    setup.uploadVideoAddress = "http://127.0.0.1:9/vod/";
    setup.keys = kKeys;
    fileupload engine(setup);
    platform::WallClock::setSource({});
    EXPECT_EQ(engine.ExpiresMs(), 1700000000000);
    engine.SetExpiresMs(1700000000000 + 86400000);

    struct Case {
        ParamList list;
        std::string signedText;
    };
    const Case cases[] = {
        {{{"method", "prepare"}, {"callbackMethod", "GET"}, {"ext", "mp4"}},
         "http://127.0.0.1:9/vod/prepare?appKey=lumoTest&callbackMethod=GET&expires=1700086400000&ext=mp4"},
        {{{"contextId", "c1"}, {"chunkNo", "0"}, {"method", "upload"}},
         "http://127.0.0.1:9/vod/0/upload?appKey=lumoTest&chunkNo=0&contextId=c1&expires=1700086400000"},
        {{}, "http://127.0.0.1:9/vod/?appKey=lumoTest&expires=1700086400000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signedText);
        Json::Value out;
        EXPECT_EQ(engine.SignParams(c.list, &out), 0);
        EXPECT_EQ(out["token"].asString(), PythonToken(kKeys.signKey, c.signedText));
        EXPECT_EQ(static_cast<std::int64_t>(out["expires"].asDouble()), 1700086400000);
    }
}

TEST(RequestSigning, Md5OfFiles) {
    const std::filesystem::path dir = lumo::test::TestRoot();
    std::ofstream(dir / "empty.bin", std::ios::binary).flush();
    {
        std::ofstream big(dir / "big.bin", std::ios::binary);
        for (int i = 0; i < 50000; ++i) {
            big.put(static_cast<char>(i * 7919 % 251));  // not a whole number of blocks
        }
    }
    EXPECT_EQ(Md5OfFile((dir / "empty.bin").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5OfFile((dir / "big.bin").string()), PythonMd5((dir / "big.bin").string()));

    lumo::test::LogCapture log;
    const std::string missing = (dir / "none.bin").string();
    EXPECT_EQ(Md5OfFile(missing), std::nullopt);
    EXPECT_TRUE(log.contains("FATAL ERROR: " + missing + " can't be opened")) << log.text();
    EXPECT_EQ(Md5OfFile(dir.string()), std::nullopt);
}

}  // namespace
