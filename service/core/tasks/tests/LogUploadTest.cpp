// The log upload against the file service on an HTTP peer: what the
// archive holds and what is left behind.
#include <Poco/JSON/Stringifier.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "service/core/tasks/WorkerTasks.h"
#include "service/core/tasks/tests/TaskFixture.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::TaskFixture;

std::string Text(const Poco::JSON::Object& object) {
    std::ostringstream out;
    Poco::JSON::Stringifier::condense(object, out);
    return out.str();
}

// Entry name -> contents of a zip held in memory.
std::map<std::string, std::string> Unzip(const std::string& bytes) {
    std::map<std::string, std::string> entries;
    std::istringstream in(bytes);
    Poco::Zip::ZipArchive archive(in);
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        std::istringstream again(bytes);
        Poco::Zip::ZipInputStream entry(again, it->second);
        std::string content;
        Poco::StreamCopier::copyToString(entry, content);
        entries[it->first] = content;
    }
    return entries;
}

class LogUploadTest : public testing::Test, public TaskFixture {
protected:
    LogUploadTest() : logs(program.path() / "log") { fs::create_directories(logs); }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(logs / name, std::ios::binary) << text;
    }
    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(logs)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path logs;
    WorkerTasks tasks;
};

TEST_F(LogUploadTest, TheArchiveHoldsMaskedCopiesOfTheLogFilesOnly) {
    peer.route("/fsv/files/upload", Json(200, R"({"fileId":"f1"})"));
    Write("a.log", "start\nreceived {\"tgt\":\"TGT-77-secret\",\"n\":1}\nend\n");
    Write("b.txt", "not a log");
    Write("c.log", "c line");
    Write("x.2020.log", "dots");
    Write("a_u.log", "left over from a cut run");
    Write("log.zip", "old archive");
    tasks.StartLogUploadThread();
    EXPECT_EQ(Text(Notice("sendlogfile")), R"({"fileId":"f1","time":"1111"})");

    const auto upload = peer.requestsTo("/fsv/files/upload").at(0);
    const auto parts = Parts(upload);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].first, "appKey");
    EXPECT_EQ(parts[3], (std::pair<std::string, std::string>{"forcedDownload", "false"}));
    const auto entries = Unzip(parts[4].second);
    std::set<std::string> names;
    for (const auto& [name, content] : entries) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"a_u.log", "c_u.log", "x.2020_u.log"}));
    EXPECT_EQ(entries.at("a_u.log"), "start\nreceived {\"tgt\":\"***\",\"n\":1}\nend\n");
    EXPECT_EQ(entries.at("c_u.log"), "c line");
    EXPECT_EQ(parts[4].second.find("TGT-77"), std::string::npos);
    EXPECT_EQ(Left(), (std::set<std::string>{"a.log", "b.txt", "c.log", "x.2020.log"}));
}

// A failed upload still answers, with an empty object and "time" in every
// progress notice; a second request waits for the first and runs again.
TEST_F(LogUploadTest, AFailedUploadAnswersEmptyAndRunsOneAtATime) {
    peer.route("/fsv/files/upload", Json(500, R"({"error":"full"})"));
    std::string big(300000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 23);
    Write("big.log", big);
    tasks.StartLogUploadThread();
    tasks.StartLogUploadThread();
    int answers = 0;
    while (answers < 2) {
        const auto text = client.next();
        ASSERT_TRUE(text.has_value());
        if (text->find("\"req\":\"sendlogfile\"") != std::string::npos) {
            EXPECT_EQ(*text, R"({"data":{},"id":60001,"req":"sendlogfile"})");
            ++answers;
        } else {
            EXPECT_NE(text->find("\"time\":\"1111\""), std::string::npos) << *text;
        }
    }
    EXPECT_EQ(peer.requestsTo("/fsv/files/upload").size(), 2u);
    EXPECT_EQ(Left(), std::set<std::string>{"big.log"});
}

TEST_F(LogUploadTest, NoLogFilesStillUploadsAnEmptyArchive) {
    peer.route("/fsv/files/upload", Json(200, R"({"fileId":"f2"})"));
    tasks.StartLogUploadThread();
    EXPECT_EQ(Text(Notice("sendlogfile")), R"({"fileId":"f2","time":"1111"})");
    EXPECT_TRUE(Unzip(Parts(peer.requestsTo("/fsv/files/upload").at(0)).at(4).second).empty());
}

}  // namespace
