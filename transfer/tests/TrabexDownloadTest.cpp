// Downloads through the exported functions against a real HTTP peer on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/peers/HttpPeer.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"
#include "transfer/tests/TrabexHost.h"

namespace trabex::test {
namespace {

namespace fs = std::filesystem;
using lumo::test::FileOptions;
using lumo::test::HttpPeer;

constexpr std::size_t kSize = 1000000;
// Where the peer holds or cuts a body: every byte received before it is kept.
constexpr int64_t kCut = 300000;

class TrabexDownload : public ::testing::Test {
protected:
    fs::path Target(const std::string& name) const { return lumo::test::TestRoot() / name; }

    // Waits until the task's temporary file holds `size` bytes.
    static void WaitForTempSize(const fs::path& tmp, std::uintmax_t size) {
        for (int i = 0; i < 1500; ++i) {
            std::error_code ignored;
            if (fs::file_size(tmp, ignored) == size) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << tmp << " never reached " << size << " bytes";
    }

    HttpPeer peer_;
    TrabexHost host_;
    const std::string data_ = RandomBytes(kSize, 7);
};

// Stopped at 30 %, started again: resumes with a range when the server serves
// ranges, from byte 0 when it always answers 200; the file is exact either way.
TEST_F(TrabexDownload, StopAndStartResumesOrRestarts) {
    struct Case {
        const char* name;
        bool ranges;
        const char* secondRange;
    } cases[] = {{"ranges", true, "bytes=300000-"}, {"always200", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer;  // its own, so that it holds the first answer anew
        FileOptions options;
        options.ranges = c.ranges;
        options.pauseAfter = kCut;  // about 30 %
        peer.route("/file", peer.serveFile(data_, options));
        fs::path target = Target(std::string(c.name) + ".bin");
        uint32_t id = trb_create_download(peer.url("/file").c_str(), target.c_str(), nullptr, 1);
        ASSERT_NE(id, 0u);
        WaitForTempSize(target.string() + ".itmp", kCut);
        // A task is registered as stopped, and that status may reach the host
        // before the task's first run: only a stop after a run is this stop.
        host_.waitState(id, TRB_STAT_RUNNING);
        ASSERT_EQ(trb_stop_download(id), 0);
        Status stopped = host_.waitState(id, TRB_STAT_STOPPED);
        EXPECT_EQ(stopped.number("cur_len"), kCut);
        EXPECT_EQ(stopped.number("len"), static_cast<int64_t>(kSize));

        peer.release();
        ASSERT_EQ(trb_start_download(id), 0);
        Status done = host_.waitState(id, TRB_STAT_COMPLETED);
        EXPECT_EQ(done.number("cur_len"), static_cast<int64_t>(kSize));
        EXPECT_EQ(FileSha256(target), Sha256(data_));
        EXPECT_FALSE(fs::exists(target.string() + ".itmp"));

        std::vector<lumo::test::PeerRequest> requests = peer.requestsTo("/file");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].headers.has("Range"));
        EXPECT_EQ(requests[1].headers.get("Range", ""), c.secondRange);
        EXPECT_EQ(trb_delete_download(id), 0);
    }
}

TEST_F(TrabexDownload, TenRedirectsFailWithTheRedirectErrorNineDoNot) {
    for (int i = 0; i < 10; ++i) {
        peer_.route("/r" + std::to_string(i), peer_.status(302, "/r" + std::to_string(i + 1)));
    }
    peer_.route("/r10", peer_.serveFile(data_));
    uint32_t tooMany = trb_create_download(peer_.url("/r0").c_str(), Target("ten.bin").c_str(), nullptr, 1);
    uint32_t nine = trb_create_download(peer_.url("/r1").c_str(), Target("nine.bin").c_str(), nullptr, 1);

    Status failed = host_.waitState(tooMany, TRB_STAT_FAILED);
    EXPECT_EQ(failed.string("msg"), "HTTP Exception: Too many redirects: " + peer_.url("/r0"));
    host_.waitState(nine, TRB_STAT_COMPLETED);
    EXPECT_EQ(FileSha256(Target("nine.bin")), Sha256(data_));
}

// A 401 is answered once with the URL's credentials, which never reach
// another origin and never appear in a message.
TEST_F(TrabexDownload, CredentialsGoOnlyToTheirOwnOrigin) {
    HttpPeer other;
    peer_.route("/private", peer_.basicAuth("teacher", "s3cret", peer_.serveFile(data_)));
    peer_.route("/hop", peer_.status(302, "/private"));
    peer_.route("/away", peer_.status(302, other.url("/private")));
    other.route("/private", other.basicAuth("teacher", "s3cret", other.serveFile(data_)));
    auto withUser = [](const std::string& url) { return "http://teacher:s3cret@" + url.substr(7); };

    uint32_t direct = trb_create_download(withUser(peer_.url("/private")).c_str(), Target("a.bin").c_str(), nullptr, 1);
    host_.waitState(direct, TRB_STAT_COMPLETED);
    EXPECT_EQ(FileSha256(Target("a.bin")), Sha256(data_));
    std::vector<lumo::test::PeerRequest> asked = peer_.requestsTo("/private");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].headers.has("Authorization"));
    EXPECT_EQ(asked[1].headers.get("Authorization", ""), "Basic dGVhY2hlcjpzM2NyZXQ=");

    uint32_t sameOrigin = trb_create_download(withUser(peer_.url("/hop")).c_str(), Target("b.bin").c_str(), nullptr, 1);
    host_.waitState(sameOrigin, TRB_STAT_COMPLETED);

    uint32_t away = trb_create_download(withUser(peer_.url("/away")).c_str(), Target("c.bin").c_str(), nullptr, 1);
    Status failed = host_.waitState(away, TRB_STAT_FAILED);
    EXPECT_EQ(failed.string("msg"), "HTTP Exception: Unauthorized: " + peer_.url("/away"));
    EXPECT_EQ(failed.text.find("s3cret"), std::string::npos);
    std::vector<lumo::test::PeerRequest> elsewhere = other.requests();
    EXPECT_EQ(elsewhere.size(), 3u);  // one per attempt
    for (const auto& request : elsewhere) {
        EXPECT_FALSE(request.headers.has("Authorization"));
    }

    uint32_t wrong = trb_create_download(("http://teacher:wrong@" + peer_.url("/private").substr(7)).c_str(),
                                         Target("d.bin").c_str(), nullptr, 1);
    failed = host_.waitState(wrong, TRB_STAT_FAILED);
    EXPECT_EQ(failed.string("msg"), "HTTP Exception: Unauthorized: " + peer_.url("/private"));
}

TEST_F(TrabexDownload, HttpErrorsFailTheTask) {
    HttpPeer proxy;
    peer_.route("/proxy", peer_.status(305, proxy.url("/")));
    struct Case {
        const char* url;
        const char* msg;
    } cases[] = {{"/proxy", "HTTP Exception: Use Proxy: "}, {"/missing", "HTTP Exception: Not Found: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        uint32_t id = trb_create_download(peer_.url(c.url).c_str(), Target("x.bin").c_str(), nullptr, 1);
        Status failed = host_.waitState(id, TRB_STAT_FAILED);
        EXPECT_EQ(failed.string("msg"), c.msg + peer_.url(c.url));
        EXPECT_EQ(peer_.requestsTo(c.url).size(), 3u);  // three attempts
        trb_delete_download(id);
    }
    EXPECT_TRUE(proxy.requests().empty());

    uint32_t secure = trb_create_download("https://127.0.0.1:1/x", Target("s.bin").c_str(), nullptr, 1);
    ASSERT_NE(secure, 0u);
    EXPECT_EQ(host_.waitState(secure, TRB_STAT_FAILED).string("msg"), "Exception: Unknown protocol");
}

// A dropped connection is retried; after the third failed attempt the task
// fails with what it received kept, and a later start resumes from there.
TEST_F(TrabexDownload, DroppedConnectionFailsAfterRetriesAndResumesLater) {
    FileOptions trickleThenDrop;
    trickleThenDrop.trickleBytes = 20000;
    trickleThenDrop.trickleMillis = 100;
    trickleThenDrop.dropAfter = 300000;
    HttpPeer::Handler first = peer_.serveFile(data_, trickleThenDrop);
    HttpPeer::Handler healthy = peer_.serveFile(data_);
    HttpPeer::Handler unavailable = peer_.status(503);
    std::atomic<bool> back{false};
    peer_.route("/flaky", [&](auto& request, auto& response, auto& record, int hit) {
        (hit == 0 ? first : back ? healthy : unavailable)(request, response, record, hit);
    });
    fs::path target = Target("flaky.bin");
    uint32_t id = trb_create_download(peer_.url("/flaky").c_str(), target.c_str(), nullptr, 1);
    Status failed = host_.waitState(id, TRB_STAT_FAILED);
    EXPECT_EQ(failed.string("msg"), "HTTP Exception: Service Unavailable: " + peer_.url("/flaky"));
    EXPECT_EQ(peer_.requestsTo("/flaky").size(), 3u);
    int64_t kept = failed.number("cur_len");
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 300000);
    ASSERT_TRUE(fs::exists(target.string() + ".itmp"));
    EXPECT_GE(fs::file_size(target.string() + ".itmp"), static_cast<std::uintmax_t>(kept));
    EXPECT_EQ(fs::file_size(target), 0u);

    back = true;
    ASSERT_EQ(trb_start_download(id), 0);
    host_.waitState(id, TRB_STAT_COMPLETED);
    EXPECT_EQ(FileSha256(target), Sha256(data_));
    EXPECT_EQ(peer_.requestsTo("/flaky").back().headers.get("Range", ""), "bytes=" + std::to_string(kept) + "-");
}

// A body that ends short of its Content-Length never completes a download.
TEST_F(TrabexDownload, ShortBodyIsAFailure) {
    FileOptions shortBody;
    shortBody.length = FileOptions::Length::kWrong;
    peer_.route("/short", peer_.serveFile(data_, shortBody));
    fs::path target = Target("short.bin");
    uint32_t id = trb_create_download(peer_.url("/short").c_str(), target.c_str(), nullptr, 1);
    Status failed = host_.waitState(id, TRB_STAT_FAILED);
    EXPECT_EQ(failed.string("msg"), "Exception: Unknown error.");
    for (const Status& status : host_.history(id)) {
        EXPECT_NE(status.stat, TRB_STAT_COMPLETED);
    }
    EXPECT_EQ(fs::file_size(target), 0u);
}

// An answer to a range that disagrees with what was asked, or with the file
// as first seen, is refused; the task starts over from byte 0 and the file is
// still exact.
TEST_F(TrabexDownload, RangeAnswersThatDisagreeAreRefused) {
    const std::string changed = RandomBytes(kSize, 8);  // the file as changed on the server
    FileOptions shifted;
    shifted.rangeShift = -100;
    FileOptions shorterThanSent;
    shorterThanSent.announcedLast = kCut + 999;
    FileOptions otherTotal;
    otherTotal.announcedTotal = 2 * kSize;
    struct Case {
        const char* name;
        HttpPeer::Handler answer;
    } cases[] = {
        {"starts elsewhere", peer_.serveFile(data_, shifted)},
        {"names a shorter range than it sends", peer_.serveFile(changed, shorterThanSent)},
        {"names another total", peer_.serveFile(changed, otherTotal)},
    };
    FileOptions drop;
    drop.dropAfter = kCut;
    HttpPeer::Handler first = peer_.serveFile(data_, drop);
    HttpPeer::Handler whole = peer_.serveFile(data_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/" + std::string(c.name);
        peer_.route(path, [&](auto& request, auto& response, auto& record, int hit) {
            (hit == 0 ? first : hit == 1 ? c.answer : whole)(request, response, record, hit);
        });
        fs::path target = Target(std::to_string(&c - cases) + ".bin");
        uint32_t id = trb_create_download(peer_.url(path).c_str(), target.c_str(), nullptr, 1);
        host_.waitState(id, TRB_STAT_COMPLETED);
        EXPECT_EQ(FileSha256(target), Sha256(data_));
        std::vector<lumo::test::PeerRequest> requests = peer_.requestsTo(path);
        ASSERT_EQ(requests.size(), 3u);  // dropped, refused, then from byte 0
        EXPECT_EQ(requests[1].headers.get("Range", ""), "bytes=" + std::to_string(kCut) + "-");
        EXPECT_FALSE(requests[2].headers.has("Range"));
    }
}

TEST_F(TrabexDownload, BodyWithoutLengthCompletesAtItsEnd) {
    FileOptions noLength;
    noLength.length = FileOptions::Length::kNone;
    peer_.route("/nolength", peer_.serveFile(data_, noLength));
    fs::path target = Target("nolength.bin");
    uint32_t id = trb_create_download(peer_.url("/nolength").c_str(), target.c_str(), nullptr, 1);
    Status done = host_.waitState(id, TRB_STAT_COMPLETED);
    EXPECT_EQ(done.number("len"), -1);
    EXPECT_EQ(FileSha256(target), Sha256(data_));
}

// What is downloaded is the user's alone, on the way and once in place.
TEST_F(TrabexDownload, ADownloadIsTheUsersAlone) {
    FileOptions held;
    held.pauseAfter = kCut;
    peer_.route("/held", peer_.serveFile(data_, held));
    fs::path target = Target("private.bin");
    uint32_t id = trb_create_download(peer_.url("/held").c_str(), target.c_str(), nullptr, 1);
    WaitForTempSize(target.string() + ".itmp", kCut);
    EXPECT_EQ(lumo::test::FileMode(target.string() + ".itmp"), 0600);
    peer_.release();
    host_.waitState(id, TRB_STAT_COMPLETED);
    EXPECT_EQ(FileSha256(target), Sha256(data_));
    EXPECT_EQ(lumo::test::FileMode(target), 0600);
}

// A name in use, on disk or by another task, gets the first free "(N)".
TEST_F(TrabexDownload, NameInUseGetsANumber) {
    peer_.route("/f", peer_.serveFile(data_));
    WriteFile(Target("a.zip"), "mine");
    uint32_t taken = trb_create_download(peer_.url("/f").c_str(), Target("a.zip").c_str(), nullptr, 0);
    uint32_t first = trb_create_download(peer_.url("/f").c_str(), Target("notes").c_str(), nullptr, 0);
    uint32_t second = trb_create_download(peer_.url("/f").c_str(), Target("notes").c_str(), nullptr, 0);
    // "notes.itmp" would be the temporary file of the task writing "notes".
    uint32_t twin = trb_create_download(peer_.url("/f").c_str(), Target("notes.itmp").c_str(), nullptr, 0);
    EXPECT_EQ(host_.waitState(taken, TRB_STAT_STOPPED).string("file"), Target("a(2).zip").string());
    EXPECT_EQ(host_.waitState(first, TRB_STAT_STOPPED).string("file"), Target("notes").string());
    EXPECT_EQ(host_.waitState(second, TRB_STAT_STOPPED).string("file"), Target("notes(2)").string());
    EXPECT_EQ(host_.waitState(twin, TRB_STAT_STOPPED).string("file"), Target("notes(3).itmp").string());

    for (uint32_t id : {taken, first, second}) {
        trb_start_download(id);
    }
    for (uint32_t id : {taken, first, second}) {
        host_.waitState(id, TRB_STAT_COMPLETED);
    }
    EXPECT_EQ(ReadFile(Target("a.zip")), "mine");
    for (const char* name : {"a(2).zip", "notes", "notes(2)"}) {
        EXPECT_EQ(FileSha256(Target(name)), Sha256(data_)) << name;
    }
}

// Deleting: a completed download keeps its file, any other loses file and
// temporary file; a folder that took the file's place is never removed.
TEST_F(TrabexDownload, DeleteCleansUpFilesButNeverAFolder) {
    peer_.route("/f", peer_.serveFile(data_));
    // Cut off, then unavailable: a failure that a later start could resume,
    // so its temporary file stays until the task is deleted.
    FileOptions cutOff;
    cutOff.dropAfter = kCut;
    HttpPeer::Handler first = peer_.serveFile(data_, cutOff);
    HttpPeer::Handler unavailable = peer_.status(503);
    peer_.route("/bad", [first, unavailable](auto& request, auto& response, auto& record, int hit) {
        (hit == 0 ? first : unavailable)(request, response, record, hit);
    });

    uint32_t done = trb_create_download(peer_.url("/f").c_str(), Target("done.bin").c_str(), nullptr, 1);
    host_.waitState(done, TRB_STAT_COMPLETED);
    uint32_t failed = trb_create_download(peer_.url("/bad").c_str(), Target("failed.bin").c_str(), nullptr, 1);
    host_.waitState(failed, TRB_STAT_FAILED);
    ASSERT_TRUE(fs::exists(Target("failed.bin.itmp")));
    uint32_t idle = trb_create_download(peer_.url("/f").c_str(), Target("folder").c_str(), nullptr, 0);
    fs::create_directories(Target("folder") / "inside");

    for (uint32_t id : {done, failed, idle}) {
        EXPECT_EQ(trb_delete_download(id), 0);
        EXPECT_EQ(trb_delete_download(id), -1);
        EXPECT_EQ(trb_start_download(id), -1);
        EXPECT_EQ(trb_stop_download(id), -1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few cron periods
    EXPECT_EQ(FileSha256(Target("done.bin")), Sha256(data_));
    EXPECT_FALSE(fs::exists(Target("failed.bin")));
    EXPECT_FALSE(fs::exists(Target("failed.bin.itmp")));
    EXPECT_TRUE(fs::is_directory(Target("folder") / "inside"));
}

}  // namespace
}  // namespace trabex::test

namespace trabex::test {
namespace {

// A chunked body cut off before its last chunk is no complete download: the
// task resumes until every byte is there.
TEST_F(TrabexDownload, CutChunkedBodyIsNoCompleteDownload) {
    FileOptions cut;
    cut.length = FileOptions::Length::kChunked;
    cut.dropAfter = 400000;
    peer_.route("/cut", peer_.serveFile(data_, cut));

    uint32_t id = trb_create_download(peer_.url("/cut").c_str(), Target("cut.bin").c_str(), nullptr, 1);
    Status done = host_.waitState(id, TRB_STAT_COMPLETED);
    EXPECT_EQ(done.number("len"), -1);
    EXPECT_EQ(FileSha256(Target("cut.bin")), Sha256(data_));
    std::vector<lumo::test::PeerRequest> requests = peer_.requestsTo("/cut");
    ASSERT_EQ(requests.size(), 3u);  // 400000 bytes, 400000 more, the rest
    EXPECT_EQ(requests[1].headers.get("Range", ""), "bytes=400000-");
}

}  // namespace
}  // namespace trabex::test
