// Castrel as its classroom clients meet it: plain TCP connections on
// 127.0.0.1 that send request lines and read replies and notices.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "broadcast/tests/CastrelProgram.h"
#include "tests/support/WaitUntil.h"

namespace {

using castrel::test::CastrelProgram;
using castrel::test::ClassroomClient;
using castrel::test::LessonCourse;
using castrel::test::LessonFolder;
using Clock = std::chrono::steady_clock;

std::string Reply(int id, const std::string& data) {
    return R"({"data":)" + data + R"(,"id":)" + std::to_string(id) + R"(,"rsp":200})";
}

std::string CaptionData(int index, const std::string& text, int time) {
    return R"({"index":)" + std::to_string(index) + R"(,"status":1,"text":")" + text + R"(","time":)" +
           std::to_string(time) + "}";
}

class CastrelClassroom : public ::testing::Test {
protected:
    void SetUp() override {
        lesson.write("info.json", castrel::test::kLessonInfo);
        castrel.start();
        watcher = castrel.connect();
    }

    // Empties the record, writes the commands and waits until the notices
    // they cause have come, so that the record is as they leave it.
    void Setup(const std::vector<std::string>& commands) {
        castrel.command("logout");
        std::size_t notices = 0;
        for (const std::string& command : commands) {
            castrel.command(command);
            for (const char* word : {"start-", "stop", "pause", "resume", "text-"}) {
                notices += command.rfind(word, 0) == 0 ? 1 : 0;
            }
        }
        ASSERT_EQ(watcher->readLines(notices, 10000).size(), notices);
    }

    LessonFolder lesson;
    CastrelProgram castrel;
    std::unique_ptr<ClassroomClient> watcher;
};

TEST_F(CastrelClassroom, RequestsGetTheirRepliesInOrder) {
    const std::vector<std::string> recording{"start-" + lesson.path(), "text-one-10", "text-two-20"};
    std::string joinData = LessonCourse(1, lesson.path());
    joinData.replace(joinData.find(R"("phase")"), 0, R"("index":2,)");
    struct Case {
        std::vector<std::string> setup;
        std::string request;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {{}, "{\"req\":\"join\",\"id\":5}\n", {R"({"data":{"status":0},"id":5,"rsp":200})"}},
        {{},
         "{\"req\":\"recordStatus\",\"id\":2}\n{\"req\":\"join\",\"id\":3}\n",
         {Reply(2, R"({"status":0})"), Reply(3, R"({"status":0})")}},
        {{}, "\r\n\r\n{\"req\":\"join\",\"id\":3}\r\n\n\n", {Reply(3, R"({"status":0})")}},
        {{}, "{\"req\":\"join\",\"id\":6}", {Reply(6, R"({"status":0})")}},
        {{}, "{\"id\":1}\n", {"null"}},
        {{}, "{\"req\":\"join\",\"id\":7.9}\n", {Reply(7, R"({"status":0})")}},
        {{}, "{\"req\":5,\"id\":1}\n", {"null"}},
        {{}, "{\"req\":\"join\",\"id\":\"1\"}\n", {"null"}},
        {{}, "{\"req\":\"nosuch\",\"id\":1}\n", {"null"}},
        {{}, "[{\"req\":\"join\",\"id\":1}]\n", {"null"}},
        {{}, "not json\n{\"req\":\"join\",\"id\":4}\n", {Reply(4, R"({"status":0})")}},
        {{}, "{\"req\":\"paragraph\",\"id\":9}\n", {Reply(9, R"({"paragraph":"","status":0,"weikeId":""})")}},
        {{}, "{\"req\":\"mscText\",\"id\":8}\n", {Reply(8, R"({"status":0})")}},
        {{}, "{\"req\":\"mscText\",\"id\":8,\"data\":{\"fromIndex\":0}}\n", {Reply(8, R"({"status":0})")}},
        {{}, "{\"req\":\"mscText\",\"id\":8,\"data\":{\"fromIndex\":\"a\",\"toIndex\":1}}\n", {"null"}},
        {recording, "{\"req\":\"join\",\"id\":1}\n", {Reply(1, joinData)}},
        {recording, "{\"req\":\"recordStatus\",\"id\":1}\n", {Reply(1, LessonCourse(1, lesson.path()))}},
        {recording,
         "{\"req\":\"mscText\",\"id\":3,\"data\":{\"fromIndex\":0,\"toIndex\":5}}\n",
         {Reply(3, CaptionData(0, "one", 10)), Reply(3, CaptionData(1, "two", 20)),
          Reply(3, CaptionData(1, "two", 20))}},
        {recording,
         "{\"req\":\"mscText\",\"id\":3,\"data\":{\"fromIndex\":1,\"toIndex\":1}}\n",
         {Reply(3, CaptionData(1, "two", 20)), Reply(3, CaptionData(1, "two", 20))}},
        {recording, "{\"req\":\"mscText\",\"id\":4,\"data\":{\"fromIndex\":3,\"toIndex\":1}}\n", {Reply(4, "null")}},
        {recording, "{\"req\":\"mscText\",\"id\":4,\"data\":{\"fromIndex\":-1,\"toIndex\":1}}\n", {Reply(4, "null")}},
        {recording, "{\"req\":\"paragraph\",\"id\":9}\n", {Reply(9, R"({"status":1})")}},
        {{"start-" + lesson.path(), "pause"}, "{\"req\":\"paragraph\",\"id\":9}\n", {Reply(9, R"({"status":1})")}},
    };
    // The watcher asks: it has read the setup's notices.
    auto& client = watcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Setup(c.setup);
        client->send(c.request);
        EXPECT_EQ(client->readLines(c.replies.size()), c.replies);
        // Nothing more came: the next request's reply is the next line.
        client->send("{\"req\":\"paragraph\",\"id\":99}\n");
        const auto next = client->readLine();
        EXPECT_TRUE(next && next->find(R"("id":99)") != std::string::npos) << next.value_or("(nothing)");
    }
    const std::string log = castrel.log();
    EXPECT_NE(log.find("{\"id\":1} params error, no req or id"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to parse :not json err: "), std::string::npos) << log;
}

TEST_F(CastrelClassroom, ParagraphTimesComeFromTheLessonFilesAfterEachStop) {
    struct Case {
        std::optional<std::string> ppt;
        std::optional<std::string> vad;
        std::string paragraph;
    };
    const Case cases[] = {
        {"{\"time\":1000}\nnot a line\n{\"time\":5200}\n", "{\"time\":9}\n", "1000,5200"},
        {std::nullopt, "{\"time\":1000,\"imageType\":\"vad\"}\r\n{\"time\":5200}", "1000,5200"},
        {"broken\n\n", "{\"time\":7}\n", "7"},
        {"{\"thumbname\":\"a.png\"}\n{\"time\":5}\n{\"time\":-1}\n", std::nullopt, "0,5,4294967295"},
        {std::nullopt, std::nullopt, ""},
    };
    auto& client = watcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        std::filesystem::remove_all(lesson.path() + "/ppt");
        std::filesystem::remove_all(lesson.path() + "/vad");
        if (c.ppt) lesson.write("ppt/ppt.json", *c.ppt);
        if (c.vad) lesson.write("vad/vad.json", *c.vad);
        // A second stop builds the times anew rather than adding them again.
        Setup({"start-" + lesson.path(), "stop", "stop"});
        client->send("{\"req\":\"paragraph\",\"id\":9}\n");
        EXPECT_EQ(client->readLine(), Reply(9, R"({"paragraph":")" + c.paragraph + R"(","status":0,"weikeId":"wk7"})"));
    }
    // A stop without a lesson reads no files.
    Setup({"stop"});
    client->send("{\"req\":\"paragraph\",\"id\":9}\n");
    EXPECT_EQ(client->readLine(), Reply(9, R"({"paragraph":"","status":0,"weikeId":""})"));
}

TEST_F(CastrelClassroom, ARequestSplitOverTwoReceivesIsAnsweredOnce) {
    auto client = castrel.connect();
    client->send(R"({"req":"jo)");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // two receives
    client->send("in\",\"id\":8}\n{\"req\":\"join\",\"id\":9}\n");
    EXPECT_EQ(client->readLines(2),
              (std::vector<std::string>{Reply(8, R"({"status":0})"), Reply(9, R"({"status":0})")}));
    client->send("{\"req\":\"join\",\"id\":10}\n");
    EXPECT_EQ(client->readLine(), Reply(10, R"({"status":0})"));

    // A line that never ends is dropped with its client, and only that client.
    auto endless = castrel.connect();
    endless->send(std::string(90000, 'x'));
    EXPECT_TRUE(endless->waitClosed(5000));
    EXPECT_NE(castrel.log().find("dropped: a request line longer than 81920 bytes"), std::string::npos);
    client->send("{\"req\":\"join\",\"id\":11}\n");
    EXPECT_EQ(client->readLine(), Reply(11, R"({"status":0})"));
}

TEST_F(CastrelClassroom, AClientThatDoesNotReadHoldsUpNoOther) {
    auto stalled = castrel.connect();  // never reads again
    // Far more notices than its socket can hold: its queue passes its bound,
    // while the watcher, reading each as it comes, is told them all. (Read in
    // step, so that a busy machine cannot make the watcher a slow reader too.)
    constexpr std::size_t kFlood = 1000;
    const std::string caption(10000, 'n');
    for (std::size_t i = 0; i < kFlood; ++i) {
        castrel.command("text-" + caption + "-" + std::to_string(i));
        const auto notice = watcher->readLine(30000);
        ASSERT_TRUE(notice && notice->find(R"("index":)" + std::to_string(i) + ",") != std::string::npos) << i;
    }
    EXPECT_TRUE(
        lumo::test::WaitUntil([&] { return castrel.log().find("client 127.0.0.1 dropped: ") != std::string::npos; },
                              std::chrono::milliseconds(10000)))
        << castrel.log();

    // The watcher goes on being told and answered. (The flood above, read
    // whole while the stalled client held far more than its socket could,
    // is what shows that it waited on no one; how fast is for castrel_load.)
    for (int i = 0; i < 5; ++i) {
        castrel.command("text-ping-" + std::to_string(i));
        const auto notice = watcher->readLine();
        ASSERT_TRUE(notice && notice->find(R"("text":"ping")") != std::string::npos);
        watcher->send("{\"req\":\"recordStatus\",\"id\":1}\n");
        ASSERT_TRUE(watcher->readLine());
    }
    EXPECT_TRUE(stalled->waitClosed(10000));
}

TEST_F(CastrelClassroom, ConnectionResetsLeaveTheWorkersAsTheyWere) {
    const auto threads = [this] {
        const auto tasks = std::filesystem::path("/proc") / std::to_string(castrel.process().pid()) / "task";
        return std::distance(std::filesystem::directory_iterator(tasks), std::filesystem::directory_iterator());
    };
    const auto before = threads();
    for (int i = 0; i < 10; ++i) {
        ClassroomClient client(castrel.port());
        // Half of them while their replies are on the way.
        if (i % 2 == 0) {
            client.send("{\"req\":\"mscText\",\"id\":1,\"data\":{\"fromIndex\":0,\"toIndex\":0}}\n");
        }
        client.reset();
    }
    auto client = castrel.connect();
    client->send("{\"req\":\"join\",\"id\":2}\n");
    EXPECT_EQ(client->readLine(), Reply(2, R"({"status":0})"));
    EXPECT_EQ(threads(), before);
}

}  // namespace
