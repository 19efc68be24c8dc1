#include "broadcast/CourseRecord.h"

#include <cstdint>

#include "broadcast/CourseJson.h"
#include "broadcast/LessonFiles.h"
#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/FileContents.h"

namespace {

constexpr int kRecordStatusNoticeId = 80002;
constexpr int kCaptionNoticeId = 80001;

using Lock = std::lock_guard<std::recursive_mutex>;

Json::Value Notice(const char* req, int id, Json::Value data) {
    Json::Value notice(Json::objectValue);
    notice["data"] = std::move(data);
    notice["id"] = id;
    notice["req"] = req;
    return notice;
}

}  // namespace

class CourseRecord::Change {
public:
    explicit Change(Fields& fields) : _fields(fields) {}
    ~Change() {
        std::string text = CompactJsonLine(CourseObject(_fields));
        text.pop_back();  // its "\n"
        // Inside a JSON string a quote is escaped: the first ,"phase": is the member's own.
        const std::size_t phase = text.find(",\"phase\":");
        _fields.courseHead.assign(text, 0, phase + 1);
        _fields.courseTail.assign(text, phase + 1);
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    Fields& _fields;
};

CourseRecord::CourseRecord() { Change written(_fields); }

Json::Value CourseObject(const CourseRecord::Fields& fields) {
    Json::Value course(Json::objectValue);
    course["className"] = fields.className;
    course["createTime"] = fields.createTime;
    course["phase"] = fields.phase;
    course["status"] = fields.status;
    course["subject"] = fields.subject;
    course["userId"] = fields.userId;
    course["weikeId"] = fields.weikeId;
    course["weikePath"] = fields.weikePath;
    return course;
}

void CourseRecord::SendNotice(const Json::Value& notice) {
    if (_sendNotice) {
        _sendNotice(CompactJsonLine(notice));
    }
}

bool CourseRecord::StartCourse(const std::string& folder) {
    const std::optional<std::string> text = platform::ReadFileContents(LessonFilePath(folder, "info.json"));
    if (!text) {
        return false;
    }
    Json::Value info;
    std::string errors;
    if (!ParseStrictJson(*text, info, errors)) {
        Log::Info("Failed to parse file:", folder, " err: ", errors);
        return false;
    }
    ClearCaptions();
    {
        Lock lock(_lock);
        Change change(_fields);
        // Field by field: a member that is not text stops here, and what
        // was set before it stays set.
        const auto text_of = [&info](const char* name) {
            return ReadJsonText(JsonMember(info, name), std::string("\"") + name + "\" of info.json");
        };
        _fields.weikePath = folder;
        _fields.className = text_of("className");
        _fields.createTime = text_of("createTime");
        _fields.phase = text_of("phase");
        _fields.subject = text_of("subject");
        _fields.userId = text_of("userId");
        _fields.weikeId = text_of("weikeId");
        _fields.status = kRecordStopped;
        _fields.paragraphTimes.clear();
        _fields.paragraph.clear();
    }
    SetRecordStatus(kRecordRecording);
    return true;
}

void CourseRecord::SetRecordStatus(int status) {
    Lock lock(_lock);
    {
        Change change(_fields);
        _fields.status = status;
    }
    if (status == kRecordStopped) {
        BuildParagraph(_fields.weikePath);
    }
    SendNotice(Notice("recordStatus", kRecordStatusNoticeId, CourseObject(_fields)));
}

void CourseRecord::BuildParagraph(const std::string& folder) {
    Lock lock(_lock);
    // Built anew on each stop, so a second stop does not repeat the times.
    _fields.paragraphTimes.clear();
    _fields.paragraph.clear();
    if (folder.empty()) {
        return;
    }
    ReadParagraphTimes(LessonFilePath(folder, "ppt/ppt.json"), _fields.paragraphTimes);
    if (_fields.paragraphTimes.empty()) {
        ReadParagraphTimes(LessonFilePath(folder, "vad/vad.json"), _fields.paragraphTimes);
    }
    for (const int time : _fields.paragraphTimes) {
        if (!_fields.paragraph.empty()) {
            _fields.paragraph += ',';
        }
        _fields.paragraph += std::to_string(static_cast<std::uint32_t>(time));
    }
}

void CourseRecord::AddCaption(const std::string& text, int time) {
    std::string caption = lumo::text::Convert(text, lumo::text::kAnsi, lumo::text::kUtf8);
    if (const auto lastBreak = caption.rfind('\n'); lastBreak != std::string::npos) {
        caption.erase(lastBreak);
    }
    Lock lock(_lock);
    Json::Value data(Json::objectValue);
    data["index"] = _fields.captionCounter;
    data["text"] = caption;
    data["time"] = time;
    SendNotice(Notice("mscText", kCaptionNoticeId, std::move(data)));
    std::string json = CompactJsonLine(Json::Value(caption));
    json.pop_back();  // its "\n"
    _fields.captions.push_back(CaptionItem{std::move(caption), _fields.captionCounter, time, std::move(json)});
    ++_fields.captionCounter;
}

void CourseRecord::ClearCaptions() {
    Lock lock(_lock);
    _fields.captions.clear();
    _fields.captionCounter = 0;
}

void CourseRecord::Login(const std::string& userId, const std::string& className, const std::string& subject,
                         const std::string& phase) {
    Lock lock(_lock);
    Change change(_fields);
    Logout();
    _fields.userId = userId;
    _fields.className = className;
    _fields.subject = subject;
    _fields.phase = phase;
}

void CourseRecord::Logout() {
    Lock lock(_lock);
    Change change(_fields);
    _fields = Fields{};
}
