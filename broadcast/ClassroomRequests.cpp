#include "broadcast/ClassroomRequests.h"

#include <cstdint>

#include "broadcast/CourseJson.h"
#include "broadcast/CourseRecord.h"
#include "broadcast/LogLevel.h"
#include "common/log/LogLine.h"

namespace {

const std::string kNullReply = "null\n";

std::string Reply(int id, Json::Value data) {
    Json::Value reply(Json::objectValue);
    reply["data"] = std::move(data);
    reply["id"] = id;
    reply["rsp"] = 200;
    return CompactJsonLine(reply);
}

Json::Value StatusOnly(int status) {
    Json::Value data(Json::objectValue);
    data["status"] = status;
    return data;
}

}  // namespace

void ClassroomRequests::Answer(std::string_view line, std::vector<std::string>& replies) const {
    if (LogLevelWritten(8)) {
        LogLine(LogSink::Instance(), 8).GetStream() << line << std::endl;
    }
    Json::Value request;
    std::string errors;
    if (!ParseStrictJson(line, request, errors)) {
        LogLine(LogSink::Instance(), 2).GetStream() << "Failed to parse :" << line << " err: " << errors << std::endl;
        return;
    }
    const std::size_t before = replies.size();
    try {
        AnswerRequest(request, line, replies);
    } catch (const JsonKindError& e) {
        LogLine(LogSink::Instance(), 2).GetStream() << line << " request error: " << e.what() << std::endl;
        replies.resize(before);
        replies.push_back(kNullReply);
    }
}

void ClassroomRequests::AnswerRequest(const Json::Value& request, std::string_view line,
                                      std::vector<std::string>& replies) const {
    std::string req;
    int id = 0;
    try {
        if (!request.isObject() || !request.isMember("req") || !request.isMember("id")) {
            throw JsonKindError("no req or id");
        }
        req = ReadJsonText(request["req"], "\"req\"");
        id = ReadJsonInt(request["id"], "\"id\"");
    } catch (const JsonKindError&) {
        LogLine(LogSink::Instance(), 2).GetStream() << line << " params error, no req or id " << std::endl;
        replies.push_back(kNullReply);
        return;
    }
    if (req == "mscText") {
        AnswerCaptions(request, id, replies);
        return;
    }
    replies.push_back(_record.Read([&](const CourseRecord::Fields& course) -> std::string {
        const bool stopped = course.status == kRecordStopped;
        if (req == "join") {
            Json::Value data = stopped ? StatusOnly(kRecordStopped) : CourseObject(course);
            if (!stopped) {
                data["index"] = static_cast<Json::UInt64>(course.captions.size());
            }
            return Reply(id, std::move(data));
        }
        if (req == "recordStatus") {
            return Reply(id, stopped ? StatusOnly(kRecordStopped) : CourseObject(course));
        }
        if (req == "paragraph") {
            if (!stopped) {
                return Reply(id, StatusOnly(kRecordRecording));
            }
            Json::Value data = StatusOnly(kRecordStopped);
            data["paragraph"] = course.paragraph;
            data["weikeId"] = course.weikeId;
            return Reply(id, std::move(data));
        }
        return kNullReply;
    }));
}

void ClassroomRequests::AnswerCaptions(const Json::Value& request, int id, std::vector<std::string>& replies) const {
    const Json::Value& range = JsonMember(request, "data");
    if (!range.isObject() || !range.isMember("fromIndex") || !range.isMember("toIndex")) {
        replies.push_back(Reply(id, StatusOnly(kRecordStopped)));
        return;
    }
    const int from = ReadJsonInt(range["fromIndex"], "\"fromIndex\"");
    const int to = ReadJsonInt(range["toIndex"], "\"toIndex\"");
    if (from > to) {
        replies.push_back(Reply(id, Json::Value()));
        return;
    }
    _record.Read([&](const CourseRecord::Fields& course) {
        Json::Value last;
        std::size_t bytes = 0;
        // A negative index names no caption.
        for (std::int64_t i = from; i <= to && i >= 0 && static_cast<std::size_t>(i) < course.captions.size(); ++i) {
            if (bytes >= kMaxAnswerBytes) {
                LogLine(LogSink::Instance(), 4).GetStream()
                    << "mscText " << from << " to " << to << " cut before caption " << i << ": its answer holds "
                    << bytes << " bytes" << std::endl;
                break;
            }
            const CaptionItem& caption = course.captions[static_cast<std::size_t>(i)];
            last = Json::Value(Json::objectValue);
            last["index"] = static_cast<int>(i);
            last["status"] = kRecordRecording;
            last["text"] = caption.text;
            last["time"] = caption.time;
            replies.push_back(Reply(id, last));
            bytes += replies.back().size();
        }
        replies.push_back(Reply(id, last));
    });
}
