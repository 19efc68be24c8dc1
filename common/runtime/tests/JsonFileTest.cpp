// The JSON file helpers on real files in the test's folder.
#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/runtime/JsonFile.h"
#include "tests/support/FileMode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

std::string Path(const char* name) { return (lumo::test::TestRoot() / name).string(); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadJsonObjectFile, MissingFileIsAnEmptyObjectWithoutALogLine) {
    lumo::test::LogCapture log;
    EXPECT_EQ(ReadJsonObjectFile(Path("none.json")).size(), 0u);
    EXPECT_TRUE(log.entries().empty());
}

TEST(ReadJsonObjectFile, TheLastLineWins) {
    Write(Path("a.json"), "{\"a\":1}\r\n{\"b\":2}\r\n");
    const auto object = ReadJsonObjectFile(Path("a.json"));
    EXPECT_FALSE(object.has("a"));
    EXPECT_EQ(object.getValue<int>("b"), 2);
}

TEST(ReadJsonObjectFile, ABlankLineOrANonObjectThrows) {
    Write(Path("blank.json"), "{\"a\":1}\n\n{\"b\":2}\n");
    EXPECT_THROW(ReadJsonObjectFile(Path("blank.json")), Poco::Exception);
    Write(Path("array.json"), "[1,2]\n");
    EXPECT_THROW(ReadJsonObjectFile(Path("array.json")), Poco::Exception);
    Write(Path("text.json"), "hello\n");
    EXPECT_THROW(ReadJsonObjectFile(Path("text.json")), Poco::Exception);
}

TEST(ReadJsonObjectFile, LogsEachLineWithSecretsMasked) {
    Write(Path("start.json"), R"({"userName":"u","tgt":"TGT-secret-1","appId":"a"})"
                              "\n");
    lumo::test::LogCapture log;
    const auto object = ReadJsonObjectFile(Path("start.json"));
    EXPECT_EQ(object.getValue<std::string>("tgt"), "TGT-secret-1");
    EXPECT_TRUE(log.contains("read info json")) << log.text();
    EXPECT_TRUE(log.contains("\"userName\":\"u\"")) << log.text();
    EXPECT_FALSE(log.contains("TGT-secret-1")) << log.text();
}

TEST(WriteJsonObjectFile, WritesOneCompactLineAndReplacesTheFile) {
    const std::string path = Path("out.json");
    WriteJsonObjectFile(path, Poco::JSON::Object());
    EXPECT_EQ(Read(path), "{}\r\n");

    Poco::JSON::Object object;
    object.set("weikeName", "课");
    object.set("n", 3);
    WriteJsonObjectFile(path, object);
    EXPECT_EQ(Read(path), "{\"n\":3,\"weikeName\":\"课\"}\r\n");
    EXPECT_EQ(ReadJsonObjectFile(path).getValue<std::string>("weikeName"), "课");
    for (const auto& entry : fs::directory_iterator(lumo::test::TestRoot())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The records can carry the user's data (a ticket, course names).
TEST(WriteJsonObjectFile, TheFileIsTheUsersAlone) {
    const std::string path = Path("startInfo.json");
    WriteJsonObjectFile(path, Poco::JSON::Object());
    EXPECT_EQ(lumo::test::FileMode(path), 0600);
}

TEST(WriteJsonObjectFile, AFolderThatIsMissingIsLoggedAndChangesNothing) {
    lumo::test::LogCapture log;
    WriteJsonObjectFile(Path("missing/out.json"), Poco::JSON::Object());
    EXPECT_FALSE(fs::exists(Path("missing")));
    EXPECT_TRUE(log.contains("write json file failed")) << log.text();
}

TEST(ReadJsonValueFile, StrictParsing) {
    struct Case {
        const char* text;
        bool parses;
    } const cases[] = {
        {R"({"a":1})", true},         {"[1,2]", true}, {"5", false},          {"{\"a\":1} // note", false},
        {"/* c */ {\"a\":1}", false}, {"", false},     {"{\"a\":1,}", false},
    };
    for (const auto& c : cases) {
        Write(Path("v.json"), c.text);
        Json::Value value;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadJsonValueFile(Path("v.json"), value), c.parses) << c.text;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Failed to parse file:" + Path("v.json") + " err: ") == 0, !c.parses)
            << c.text << ": " << printed;
    }
    Json::Value value;
    EXPECT_FALSE(ReadJsonValueFile(Path("absent.json"), value));
}

// Beyond the parser's depth a text is garbage like any other, in the log too.
TEST(ReadJsonValueFile, TooDeepANestingIsUnreadableAndLogged) {
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    Write(Path("deep.json"), deep);
    lumo::test::LogCapture log;
    Json::Value value;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadJsonValueFile(Path("deep.json"), value));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Failed to parse file:" + Path("deep.json") + " err: ", 0),
              0u);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 2);
    EXPECT_EQ(entries[0].text.rfind("Failed to parse file:" + Path("deep.json") + " err: ", 0), 0u) << entries[0].text;

    testing::internal::CaptureStdout();
    EXPECT_FALSE(ParseJsonText(deep, value));
    testing::internal::GetCapturedStdout();
}

TEST(ParseJsonText, EmptyTextFailsWithAMessage) {
    Json::Value value;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ParseJsonText("", value));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Failed to parse context:", 0), 0u);
    EXPECT_TRUE(ParseJsonText(R"({"x":[1]})", value));
    EXPECT_EQ(value["x"][0].asInt(), 1);
}

}  // namespace
