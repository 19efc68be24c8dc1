#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "service/windows/EnvironCheckRun.h"
#include "service/windows/SpeechProbe.h"
#include "service/windows/tests/FakeTicks.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/SpeechPeer.h"
#include "tests/support/TestFolders.h"

using lumo::test::HttpPeer;
using lumo::test::SpeechPeer;

namespace {

// One row message as the window got it, with the record it showed.
struct Row {
    unsigned message;
    int index;
    int state;
    std::string text;
    std::string link;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.message << " " << row.index << " " << row.state << " " << row.text << " [" << row.link << "]";
}

constexpr unsigned kUpdate = EnvironCheckRun::kUpdateRowMessage;
constexpr unsigned kInsert = EnvironCheckRun::kInsertRowMessage;

class FakeHost : public CheckRunHost {
public:
    explicit FakeHost(CheckRecords& records) : _records(records) {}

    bool SendRow(unsigned message, int index, CheckItemState state) override {
        std::lock_guard lock(_lock);
        rows.push_back({message, index, state, _records[index].text, _records[index].link});
        if (onRow) onRow(rows.back());
        return true;
    }
    void SetLastRow(int index) override { lastRow = index; }
    int CountReceivers() override { return receivers; }
    Devices GetDevices() override { return devices; }
    void ClearMicStateChanges() override {}
    bool IsMakerEndpointDefault(int direction) override { return direction == 1 ? makerPlayback : makerRecording; }

    std::vector<Row> Results() const {
        std::vector<Row> results;
        for (const Row& row : rows) {
            if (row.state != kCheckChecking) results.push_back(row);
        }
        return results;
    }

    std::vector<Row> rows;
    std::function<void(const Row&)> onRow;
    int lastRow = -1;
    int receivers = 1;
    Devices devices{1, 1, 50, 1, 0};
    bool makerPlayback = true;
    bool makerRecording = true;

private:
    CheckRecords& _records;
    std::mutex _lock;
};

std::string ClosedAddress() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string address = "127.0.0.1:" + std::to_string(socket.address().port());
    socket.close();
    return address;
}

// The site, the speed test and the speech service on loopback, and a run over them.
class EnvironCheckRunTest : public testing::Test {
protected:
    EnvironCheckRunTest() : speech({{SpeechPeer::Result({SpeechProbe::kReferenceText})}}) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "test.pcm", std::ios::binary) << std::string(12800, '\x01');
        SetClockSkew(0);
        SetUploadMs(1000);
        settings.siteUrl = site.url("/time");
        settings.speedUrl = site.url("/speed");
        settings.helpBase = "http://help.test";
        settings.siteHost = "lumora.test";
        settings.speech = {speech.host(), "w2Jn6s", "Tz7Kp3Mv8R", "secret-of-the-test"};
        settings.programFolder = folder;
        settings.pacePercent = 1;
    }

    void SetClockSkew(long long seconds) {
        site.route("/time", [seconds](HttpPeer::Request&, HttpPeer::Response& response, lumo::test::PeerRequest&, int) {
            const long long ms = (std::time(nullptr) + seconds) * 1000LL;
            const std::string body = R"({"code":0,"time":)" + std::to_string(ms) + "}";
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
        });
    }
    void SetUploadMs(std::uint64_t ms) {
        site.route("/speed", [this, ms](HttpPeer::Request& request, HttpPeer::Response& response,
                                        lumo::test::PeerRequest& record, int hit) {
            HttpPeer::sink()(request, response, record, hit);
            ticks.advance(ms);
        });
    }

    FakeHost& Run() {
        EnvironCheckRun run(settings, records, host, stop);
        records.Reset();
        run.RunChecks();
        EXPECT_EQ(run.IsFinished(), !stop);
        return host;
    }

    const std::filesystem::path folder = lumo::test::TestRoot() / "program";
    FakeTicks ticks;
    HttpPeer site;
    SpeechPeer speech;
    EnvironCheckSettings settings;
    CheckRecords records;
    FakeHost host{records};
    std::atomic<bool> stop{false};
};

}  // namespace

TEST_F(EnvironCheckRunTest, AFullRunReportsEveryRowInTurn) {
    const std::vector<Row> expected = {
        {kUpdate, 0, 1, "正在检测登录环境...", ""}, {kUpdate, 0, 2, "当前无网络限制可正常访问Lumora官网", ""},
        {kUpdate, 1, 1, "正在检测接收盒...", ""},   {kUpdate, 1, 2, "接收盒硬件连接正常", ""},
        {kUpdate, 2, 1, "正在检测麦克风...", ""},   {kUpdate, 2, 2, "麦克风硬件连接正常", ""},
        {kUpdate, 3, 1, "正在检测网络环境...", ""}, {kUpdate, 3, 2, "当前上传网速较好，为1.95MB/s", ""},
        {kUpdate, 4, 1, "正在检测转写环境...", ""}, {kUpdate, 4, 2, "当前环境转写正常", ""},
    };
    EXPECT_EQ(Run().rows, expected);
    EXPECT_EQ(host.lastRow, 4);
    EXPECT_EQ(site.requestsTo("/speed").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "test.zip"));
}

TEST_F(EnvironCheckRunTest, AClockOffFailsTheTranscriptionAndFifteenDaysAddARow) {
    SetClockSkew(300);
    std::vector<Row> results = Run().Results();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[4], (Row{kUpdate, 4, 4, "本机电脑时间与实际时间相差超过4分钟，无法实现声音转文字", ""}));

    host.rows.clear();
    SetClockSkew(-16 * 86400);
    results = Run().Results();
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[1], (Row{kInsert, 1, 4, "本机电脑时间与实际时间相差16天，请修改为当地实际时间", ""}));
    EXPECT_EQ(results[2], (Row{kUpdate, 2, 2, "接收盒硬件连接正常", ""}));
    EXPECT_EQ(results[5].index, 5);
    EXPECT_EQ(host.lastRow, 5);
}

TEST_F(EnvironCheckRunTest, TheUploadSpeedIsGraded) {
    struct Case {
        std::uint64_t uploadMs;
        Row row;
    };
    const Case cases[] = {
        {166666, {kUpdate, 3, 4, "当前上传网速较慢，为12KB/s,可能会影响录制时的字幕展示", ""}},
        {153846, {kUpdate, 3, 3, "当前上传网速一般，为13KB/s", ""}},
        {15503, {kUpdate, 3, 2, "当前上传网速较好，为0.13MB/s", ""}},
    };
    for (const Case& c : cases) {
        host.rows.clear();
        SetUploadMs(c.uploadMs);
        EXPECT_EQ(Run().Results().at(3), c.row) << c.uploadMs;
    }
}

TEST_F(EnvironCheckRunTest, WithEveryPeerDownTheRowsTellOfNoNetwork) {
    settings.siteUrl = "http://" + ClosedAddress() + "/time";
    settings.speedUrl = "http://" + ClosedAddress() + "/speed";
    settings.speech.host = ClosedAddress();
    const std::vector<Row> results = Run().Results();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], (Row{kUpdate, 0, 4, "当前网络访问限制，无法访问lumora.test", ""}));
    EXPECT_EQ(results[3], (Row{kUpdate, 3, 4, "当前无网络状态，录制时无法展示字幕", ""}));
    EXPECT_EQ(results[4], (Row{kUpdate, 4, 4, "当前无网络，无法实现声音转文字", ""}));
    EXPECT_EQ(host.lastRow, 4);
}

TEST_F(EnvironCheckRunTest, AnUnwritableProgramFolderFailsTheSpeedTestNotTheNetwork) {
    std::filesystem::create_directories(folder / "test.zip");
    EXPECT_EQ(Run().Results().at(3), (Row{kUpdate, 3, 4, "上传网速检测失败，未能完成测速上传", ""}));
    EXPECT_TRUE(site.requestsTo("/speed").empty());
}

TEST_F(EnvironCheckRunTest, TheDevicesRowsFollowWhatTheMainWindowReported) {
    const std::string s3 = "http://help.test/page/help.html?id=s3";
    const std::string s4 = "http://help.test/page/help.html?id=s4";
    struct Case {
        const char* name;
        int receivers;
        CheckRunHost::Devices devices;
        bool maker;
        std::vector<Row> deviceRows;  // the results after the site's
    };
    const Case cases[] = {
        {"nothing connected",
         1,
         {},
         true,
         {{kUpdate, 1, 3, "未连接接收盒硬件，请将接收盒连接到主机或pc、或更换USB连接线", s3},
          {kUpdate, 2, 3, "未连接麦克风硬件，请将麦克风开关置为ON，并靠近接收盒", s3}}},
        {"two receivers",
         2,
         {1, 1, 50, 1, 0},
         true,
         {{kUpdate, 1, 4, "检测出多个接收设备，请拔出多余设备，仅插入一个接收设备", ""},
          {kUpdate, 2, 2, "麦克风硬件连接正常", ""}}},
        {"not the maker's devices, low battery, unsteady signal",
         1,
         {1, 1, 2, 1, 3},
         false,
         {{kUpdate, 1, 2, "接收盒硬件连接正常", ""},
          {kInsert, 2, 3, "请检查当前的播放设备设置，可能导致不能进行扩音", s4},
          {kUpdate, 3, 2, "麦克风硬件连接正常", ""},
          {kInsert, 4, 3, "请检查当前的录制设备设置，可能影响声音的录制与字幕展示", s4},
          {kInsert, 5, 3, "当前麦克风电量不足20%，请及时充电", ""},
          {kInsert, 6, 4, "当前麦克风信号不稳定，请保证麦克风与接收盒之间无任何遮挡，并保持3m内的距离", ""}}},
        {"a receiver of hard type 3 is not asked for playback",
         1,
         {1, 3, 50, 1, 0},
         false,
         {{kUpdate, 1, 2, "接收盒硬件连接正常", ""},
          {kUpdate, 2, 2, "麦克风硬件连接正常", ""},
          {kInsert, 3, 3, "请检查当前的录制设备设置，可能影响声音的录制与字幕展示", s4}}},
    };
    for (const Case& c : cases) {
        host.rows.clear();
        host.receivers = c.receivers;
        host.devices = c.devices;
        host.makerPlayback = host.makerRecording = c.maker;
        const std::vector<Row> results = Run().Results();
        const std::vector<Row> deviceRows(results.begin() + 1,
                                          results.begin() + 1 + static_cast<long>(c.deviceRows.size()));
        EXPECT_EQ(deviceRows, c.deviceRows) << c.name;
    }
}

TEST_F(EnvironCheckRunTest, AStoppedRunSendsNoFurtherRow) {
    host.onRow = [this](const Row& row) {
        if (row.index == 2 && row.state == kCheckChecking) stop = true;
    };
    const std::size_t rows = Run().rows.size();
    EXPECT_EQ(rows, 5u);
}

TEST(EnvironCheckGradeTest, TheTranscriptionGradeTakesTheFirstRuleThatHolds) {
    struct Case {
        bool clock;
        int timeouts;
        int frames;
        int score;
        int state;
    };
    const Case cases[] = {{true, 0, 10, 100, 4}, {false, 2, 10, 100, 4}, {false, 1, 10, 100, 2}, {false, 0, 0, 85, 2},
                          {false, 0, 10, 84, 3}, {false, 0, 10, 51, 3},  {false, 0, 10, 50, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(EnvironCheckRun::GradeTranscription(c.clock, c.timeouts, c.frames, c.score).state, c.state)
            << c.timeouts << "/" << c.frames << " score " << c.score;
    }
}
