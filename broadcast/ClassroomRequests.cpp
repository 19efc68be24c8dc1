#include "broadcast/ClassroomRequests.h"

#include <cstdint>

#include "broadcast/CourseJson.h"
#include "broadcast/CourseRecord.h"
#include "broadcast/LogLevel.h"
#include "common/log/LogFront.h"

namespace {

const std::string kNullReply = "null\n";

// {"data":<data>,"id":<id>,"rsp":200} and its "\n", from the compact text
// of "data": the members are already in the order the writer gives them.
std::string Reply(int id, std::string_view data) {
    std::string reply;
    reply.reserve(data.size() + 40);
    reply.append("{\"data\":").append(data).append(",\"id\":").append(std::to_string(id)).append(",\"rsp\":200}\n");
    return reply;
}

std::string ReplyOf(int id, const Json::Value& data) {
    std::string text = CompactJsonLine(data);
    text.pop_back();  // its "\n"
    return Reply(id, text);
}

std::string StatusOnly(int status) { return "{\"status\":" + std::to_string(status) + "}"; }

}  // namespace

void ClassroomRequests::Answer(std::string_view line, std::vector<std::string>& replies) const {
    if (LogLevelWritten(8)) {
        Log::Info(line);
    }
    Json::Value request;
    std::string errors;
    if (!ParseStrictJson(line, request, errors)) {
        Log::Error("Failed to parse :", line, " err: ", errors);
        return;
    }
    const std::size_t before = replies.size();
    try {
        AnswerRequest(request, line, replies);
    } catch (const JsonKindError& e) {
        Log::Error(line, " request error: ", e.what());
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
        Log::Error(line, " params error, no req or id ");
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
            if (stopped) {
                return Reply(id, StatusOnly(kRecordStopped));
            }
            return Reply(id, course.courseHead + "\"index\":" + std::to_string(course.captions.size()) + "," +
                                 course.courseTail);
        }
        if (req == "recordStatus") {
            return Reply(id, stopped ? StatusOnly(kRecordStopped) : course.courseHead + course.courseTail);
        }
        if (req == "paragraph") {
            if (!stopped) {
                return Reply(id, StatusOnly(kRecordRecording));
            }
            Json::Value data(Json::objectValue);
            data["paragraph"] = course.paragraph;
            data["status"] = kRecordStopped;
            data["weikeId"] = course.weikeId;
            return ReplyOf(id, data);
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
        replies.push_back(Reply(id, "null"));
        return;
    }
    _record.Read([&](const CourseRecord::Fields& course) {
        std::string last = "null";
        std::size_t bytes = 0;
        // A negative index names no caption.
        for (std::int64_t i = from; i <= to && i >= 0 && static_cast<std::size_t>(i) < course.captions.size(); ++i) {
            if (bytes >= kMaxAnswerBytes) {
                Log::Warning("mscText ", from, " to ", to, " cut before caption ", i, ": its answer holds ", bytes,
                             " bytes");
                break;
            }
            const CaptionItem& caption = course.captions[static_cast<std::size_t>(i)];
            last.assign("{\"index\":")
                .append(std::to_string(i))
                .append(",\"status\":1,\"text\":")
                .append(caption.json)
                .append(",\"time\":")
                .append(std::to_string(caption.time))
                .append("}");
            replies.push_back(Reply(id, last));
            bytes += replies.back().size();
        }
        replies.push_back(Reply(id, last));
    });
}
