// Castrel as a program, seen from its pipe: the command grammar, what the
// connected clients are told, the lesson files' faults, the single instance
// and the ways it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <thread>

#include "broadcast/tests/CastrelProgram.h"
#include "platform/PipeServer.h"
#include "tests/support/WaitUntil.h"

namespace {

using castrel::test::CastrelProgram;
using castrel::test::EmptyCourse;
using castrel::test::LessonCourse;
using castrel::test::LessonFolder;

std::string StatusNotice(const std::string& course) {
    return R"({"data":)" + course + R"(,"id":80002,"req":"recordStatus"})";
}

std::string CaptionNotice(int index, const std::string& text, int time) {
    return R"({"data":{"index":)" + std::to_string(index) + R"(,"text":")" + text + R"(","time":)" +
           std::to_string(time) + R"(},"id":80001,"req":"mscText"})";
}

class CastrelPipe : public ::testing::Test {
protected:
    void SetUp() override {
        lesson.write("info.json", castrel::test::kLessonInfo);
        castrel.start();
        client = castrel.connect();
    }

    // Writes the commands, each on its own, after a "logout" that empties
    // the record, and returns the notices they caused: those that come
    // before the notice of a closing caption "end".
    std::vector<std::string> NoticesOf(const std::vector<std::string>& commands) {
        castrel.command("logout");
        for (const auto& command : commands) {
            castrel.command(command);
        }
        castrel.command("text-end-0");
        std::vector<std::string> notices;
        while (auto line = client->readLine(10000)) {
            if (line->find(R"("text":"end")") != std::string::npos) {
                return notices;
            }
            notices.push_back(*line);
        }
        ADD_FAILURE() << "the closing caption did not come";
        return notices;
    }

    LessonFolder lesson;
    CastrelProgram castrel;
    std::unique_ptr<castrel::test::ClassroomClient> client;
};

TEST_F(CastrelPipe, CommandsActAsTheirGrammarSays) {
    // A write over 10239 bytes is two commands: the first 10239 bytes, then the rest.
    const std::string longCaption(10239 - std::string("text--7").size(), 'c');
    struct Case {
        std::vector<std::string> commands;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {{"stop-now"}, {StatusNotice(EmptyCourse(0))}},
        {{"--stop--"}, {StatusNotice(EmptyCourse(0))}},
        {{"Start-" + lesson.path()}, {}},
        {{"start"}, {}},
        {{"text-abc"}, {}},
        {{"login-u-c-s"}, {}},
        {{""}, {}},
        {{"---"}, {}},
        {{"start-" + lesson.path() + "-3"}, {StatusNotice(LessonCourse(1, lesson.path()))}},
        {{"text-abc-12x"}, {CaptionNotice(0, "abc", 12)}},
        {{"text-abc-x"}, {CaptionNotice(0, "abc", 0)}},
        {{"text-well-done-1500"}, {CaptionNotice(0, "well", 0)}},
        {{"text-a\nb\nc- 42x"}, {CaptionNotice(0, "a\\nb", 42)}},
        {{"pause", "resume"}, {StatusNotice(EmptyCourse(2)), StatusNotice(EmptyCourse(1))}},
        {{"login-u1-c1-s1-p1", "pause"},
         {StatusNotice(
             R"({"className":"c1","createTime":"","phase":"p1","status":2,"subject":"s1","userId":"u1","weikeId":"","weikePath":""})")}},
        {{std::string("pause\0resume", 12)}, {StatusNotice(EmptyCourse(2))}},
        {{"text-" + longCaption + "-7pause"}, {CaptionNotice(0, longCaption, 7), StatusNotice(EmptyCourse(2))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.front().substr(0, 40));
        EXPECT_EQ(NoticesOf(c.commands), c.notices);
    }
}

TEST_F(CastrelPipe, StartSendsOneStatusNoticeAndCaptionsCountFromThere) {
    EXPECT_EQ(NoticesOf({"text-before-1", "start-" + lesson.path(), "text-first-100", "text-second-250"}),
              (std::vector<std::string>{CaptionNotice(0, "before", 1), StatusNotice(LessonCourse(1, lesson.path())),
                                        CaptionNotice(0, "first", 100), CaptionNotice(1, "second", 250)}));
    // An info.json of {} still starts the lesson, with empty fields.
    LessonFolder bare;
    bare.write("info.json", "{}");
    EXPECT_EQ(
        NoticesOf({"start-" + bare.path()}),
        (std::vector<std::string>{StatusNotice(
            R"({"className":"","createTime":"","phase":"","status":1,"subject":"","userId":"","weikeId":"","weikePath":")" +
            bare.path() + "\"}")}));
}

TEST_F(CastrelPipe, FaultyLessonFilesAreSaidAndTheNextCommandIsServed) {
    LessonFolder broken;
    broken.write("info.json", R"({"className": "x",)");
    LessonFolder wrongKind;
    wrongKind.write("info.json", R"({"className": "x", "createTime": 20240305})");
    LessonFolder badTime;
    badTime.write("info.json", castrel::test::kLessonInfo);
    badTime.write("vad/vad.json", "{\"time\":1}\n{\"time\":\"late\"}\n");
    LessonFolder missing;
    std::filesystem::remove(missing.path());

    // Not JSON, or no info.json: nothing changes. The parse failure is an
    // info line, which Castrel's log leaves out by default but its standard
    // output shows.
    EXPECT_EQ(NoticesOf({"start-" + broken.path(), "start-" + missing.path(), "pause"}),
              std::vector<std::string>{StatusNotice(EmptyCourse(2))});

    // A member of the wrong kind stops the start there; what came before it stays.
    EXPECT_EQ(
        NoticesOf({"start-" + wrongKind.path(), "pause"}),
        std::vector<std::string>{StatusNotice(
            R"({"className":"x","createTime":"","phase":"","status":2,"subject":"","userId":"","weikeId":"","weikePath":")" +
            wrongKind.path() + "\"}")});

    // A time of the wrong kind stops the stop before its notice.
    EXPECT_EQ(NoticesOf({"start-" + badTime.path(), "stop", "resume"}),
              (std::vector<std::string>{StatusNotice(LessonCourse(1, badTime.path())),
                                        StatusNotice(LessonCourse(1, badTime.path()))}));
    const std::string log = castrel.log();
    EXPECT_NE(log.find("read pipe error! \"createTime\" of info.json cannot be read as text"), std::string::npos)
        << log;
    EXPECT_NE(log.find("read pipe error! \"time\" of " + badTime.path() + "/vad/vad.json cannot be read as an integer"),
              std::string::npos)
        << log;

    // Its standard output, whole once it has ended, shows the parse failure
    // its log leaves out.
    castrel.process().stop(SIGTERM, 20000);
    const std::string output = castrel.output();
    EXPECT_NE(output.find("Failed to parse file:" + broken.path() + " err: "), std::string::npos) << output;
    EXPECT_EQ(castrel.log().find("Failed to parse file:" + broken.path()), std::string::npos);
}

TEST_F(CastrelPipe, WritersComeAndGoAndNoneHoldsUpAnother) {
    platform::PipeClient idle("Castrel.pipe", 5000, platform::PipeMode::Message);
    {
        platform::PipeClient other("Castrel.pipe", 5000, platform::PipeMode::Message);
        other.write("pause");
    }
    EXPECT_EQ(client->readLine(), StatusNotice(EmptyCourse(2)));
    ASSERT_TRUE(platform::PipeClient::send("Castrel.pipe", "resume", 5000, platform::PipeMode::Message));
    EXPECT_EQ(client->readLine(), StatusNotice(EmptyCourse(1)));
}

TEST(CastrelProgram, ASecondInstanceLeavesAtOnceWithoutALogLine) {
    CastrelProgram castrel;
    castrel.start();
    const std::string log = castrel.log();
    auto second = castrel.launch({}, "second.txt");
    EXPECT_EQ(second->wait(10000), 0);
    EXPECT_EQ(castrel.log(), log);
    EXPECT_EQ(castrel.output("second.txt"), "");
    EXPECT_FALSE(castrel.process().wait(0).has_value());
}

TEST(CastrelProgram, APipeThatCannotBeCreatedEndsItWithAnError) {
    // Another server holds the pipe's name.
    platform::PipeServer holder("Castrel.pipe", {}, platform::PipeMode::Message);
    CastrelProgram castrel;
    auto process = castrel.launch();
    const auto code = process->wait(20000);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_NE(castrel.log().find("the pipe \\\\.\\pipe\\Castrel.pipe cannot be created"), std::string::npos)
        << castrel.log();
}

TEST(CastrelProgram, SigtermEndsItWithItsThreadsJoined) {
    CastrelProgram castrel;
    castrel.start();
    auto client = castrel.connect();
    EXPECT_EQ(castrel.process().stop(SIGTERM, 10000), 0);
    EXPECT_TRUE(client->waitClosed(1000));
    const std::string output = castrel.output();
    std::size_t joined = 0;
    for (auto at = output.find("号退出."); at != std::string::npos; at = output.find("号退出.", at + 1)) {
        ++joined;
    }
    EXPECT_EQ(joined, 2 * std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
