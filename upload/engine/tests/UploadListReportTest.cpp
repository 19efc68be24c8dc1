#include <gtest/gtest.h>

#include "common/runtime/UdpJsonMessage.h"
#include "upload/engine/UploadListReport.h"

namespace {

UploadTaskInfo Job(int curvideo, int istextU, int isaudioU) {
    UploadTaskInfo job;
    job.path = "/lessons/a";
    job.course.weikeId = "w1";
    job.course.weikeName = "光的折射";
    job.VideoUploadPro = curvideo;
    job.isTextUploaded = istextU;
    job.isAudioUploaded = isaudioU;
    job.textlength = 30;
    job.audiolength = 500;
    job.videoTatalsize = 40000;
    job.totalchunk = 4;
    job.nTransState = 0;
    return job;
}

TEST(UploadListReport, SizesSentAndInAll) {
    struct Case {
        int curvideo, istextU, isaudioU;
        std::int64_t uploadSize;
    };
    const Case cases[] = {
        {2, 1, 0, 30 + 3 * 10240},
        {-1, 0, 0, 0},
        {-1, 1, 1, 530},
        {3, 0, 1, 500 + 4 * 10240},  // the last chunk counts whole too
    };
    for (const Case& c : cases) {
        const UploadListItem item = ListItemOf(Job(c.curvideo, c.istextU, c.isaudioU), "/lessons/a");
        EXPECT_EQ(item.uploadSize, c.uploadSize) << c.curvideo;
        EXPECT_EQ(item.totalSize, 40530);
        EXPECT_EQ(item.TaskState, 0);
    }
    const Poco::JSON::Object data = ListNotice("u1", {ListItemOf(Job(2, 1, 0), "/lessons/a")});
    EXPECT_EQ(UdpJsonMessage("inituploadlist", 1102, data).ToString(),
              "{\"data\":{\"nTotalSize\":40530,\"nUploadSize\":30750,\"taskinfo\":[{\"TaskState\":0,\"audioS\":500,"
              "\"curvideo\":2,\"isaudioU\":0,\"istextU\":1,\"textS\":30,\"totalChunks\":4,\"totalSize\":40530,"
              "\"uploadSize\":30750,\"videoS\":40000,\"weikeName\":\"光的折射\",\"weikePath\":\"\\/lessons\\/a\","
              "\"weikeid\":\"w1\"}],\"userid\":\"u1\"},\"id\":1102,\"req\":\"inituploadlist\"}");
}

// A list that would not fit one datagram goes out in several, each with the
// same keys and the sums of its own items.
TEST(UploadListReport, LongListsAreSplit) {
    std::vector<UploadListItem> items;
    for (int i = 0; i < 300; ++i) {
        UploadTaskInfo job = Job(i % 5 - 1, i % 2, 0);
        job.course.weikeId = "w" + std::to_string(i);
        items.push_back(ListItemOf(job, "/lessons/" + std::string(200, 'x') + std::to_string(i)));
    }
    const std::vector<Poco::JSON::Object> notices = SplitListNotices("u1", items);
    ASSERT_GT(notices.size(), 1u);
    std::size_t next = 0;
    for (const Poco::JSON::Object& data : notices) {
        EXPECT_LE(UdpJsonMessage("inituploadlist", 1102, data).ToString().size(), kMaxDatagramBytes);
        EXPECT_EQ(data.getValue<std::string>("userid"), "u1");
        const auto list = data.getArray("taskinfo");
        std::int64_t uploaded = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < list->size(); ++i, ++next) {
            const auto item = list->getObject(static_cast<unsigned>(i));
            EXPECT_EQ(item->getValue<std::string>("weikeid"), items[next].weikeid);
            uploaded += item->getValue<std::int64_t>("uploadSize");
            total += item->getValue<std::int64_t>("totalSize");
        }
        EXPECT_EQ(data.getValue<std::int64_t>("nUploadSize"), uploaded);
        EXPECT_EQ(data.getValue<std::int64_t>("nTotalSize"), total);
    }
    EXPECT_EQ(next, items.size());

    EXPECT_EQ(SplitListNotices("u1", {items.front()}).size(), 1u);
    // One item larger than a datagram still goes, alone.
    items.front().weikePath = std::string(60000, 'p');
    EXPECT_EQ(SplitListNotices("u1", {items.front(), items.back()}).size(), 2u);
}

}  // namespace
