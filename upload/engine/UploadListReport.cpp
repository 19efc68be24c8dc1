#include "upload/engine/UploadListReport.h"

#include <Poco/JSON/Array.h>

#include <limits>

#include "common/app/CodePage.h"
#include "common/runtime/JsonWire.h"
#include "common/runtime/UdpJsonMessage.h"
#include "upload/engine/ServiceSender.h"

namespace {

constexpr std::int64_t kChunkKB = 10240;

Poco::JSON::Object::Ptr ItemObject(const UploadListItem& item) {
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    object->set("weikeid", item.weikeid);
    object->set("weikePath", item.weikePath);
    object->set("weikeName", item.weikeName);
    object->set("istextU", item.istextU);
    object->set("isaudioU", item.isaudioU);
    object->set("curvideo", item.curvideo);
    object->set("totalChunks", item.totalChunks);
    object->set("textS", item.textS);
    object->set("audioS", item.audioS);
    object->set("videoS", item.videoS);
    object->set("TaskState", item.TaskState);
    object->set("uploadSize", item.uploadSize);
    object->set("totalSize", item.totalSize);
    return object;
}

std::size_t DatagramBytes(const Poco::JSON::Object& data) {
    return UdpJsonMessage("inituploadlist", 1102, data).ToString().size();
}

}  // namespace

UploadListItem ListItemOf(const UploadTaskInfo& job, const std::string& weikePath) {
    UploadListItem item;
    item.weikeid = job.course.weikeId;
    item.weikePath = weikePath;
    item.weikeName = lumo::app::AnsiToUtf8(job.course.weikeName);
    item.istextU = job.isTextUploaded;
    item.isaudioU = job.isAudioUploaded;
    item.curvideo = job.VideoUploadPro;
    item.totalChunks = job.totalchunk;
    item.textS = job.textlength;
    item.audioS = job.audiolength;
    item.videoS = job.videoTatalsize;
    item.TaskState = job.nTransState;
    item.uploadSize = (item.istextU != 0 ? item.textS : 0) + (item.isaudioU != 0 ? item.audioS : 0) +
                      (item.curvideo >= 0 ? (std::int64_t{item.curvideo} + 1) * kChunkKB : 0);
    item.totalSize = item.textS + item.audioS + item.videoS;
    return item;
}

Poco::JSON::Object ListNotice(const std::string& userId, const std::vector<UploadListItem>& items) {
    Poco::JSON::Object data;
    Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
    std::int64_t uploaded = 0;
    std::int64_t total = 0;
    for (const UploadListItem& item : items) {
        list->add(ItemObject(item));
        uploaded += item.uploadSize;
        total += item.totalSize;
    }
    data.set("userid", userId);
    data.set("taskinfo", list);
    data.set("nUploadSize", uploaded);
    data.set("nTotalSize", total);
    return data;
}

std::vector<Poco::JSON::Object> SplitListNotices(const std::string& userId, const std::vector<UploadListItem>& items,
                                                 std::size_t maxBytes) {
    // The notice without items and with its sums as long as they can get;
    // each item adds its own text and, after the first, a comma.
    Poco::JSON::Object frame = ListNotice(userId, {});
    frame.set("nUploadSize", std::numeric_limits<std::int64_t>::min());
    frame.set("nTotalSize", std::numeric_limits<std::int64_t>::min());
    const std::size_t frameBytes = DatagramBytes(frame);

    std::vector<Poco::JSON::Object> notices;
    std::vector<UploadListItem> batch;
    std::size_t bytes = frameBytes;
    for (const UploadListItem& item : items) {
        const std::size_t itemBytes = CompactJson(*ItemObject(item)).size();
        if (!batch.empty() && bytes + 1 + itemBytes > maxBytes) {
            notices.push_back(ListNotice(userId, batch));
            batch.clear();
            bytes = frameBytes;
        }
        bytes += (batch.empty() ? 0 : 1) + itemBytes;
        batch.push_back(item);
    }
    if (!batch.empty()) {
        notices.push_back(ListNotice(userId, batch));
    }
    return notices;
}

void SendGetUserId(ServiceSender& send) { send.Send(UdpJsonMessage("getuserid", 1102, Poco::JSON::Object())); }
