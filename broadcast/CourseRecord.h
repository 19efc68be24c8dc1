#pragma once

#include <json/value.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The status of the lesson being recorded.
enum RecordStatus : int {
    kRecordStopped = 0,
    kRecordRecording = 1,
    kRecordPaused = 2,
};

// One caption spoken so far: its UTF-8 text, the index it got and its time
// as the pipe's writer gave it. The text is also kept as a JSON string, so
// that the replies that carry it again and again need not write it anew.
struct CaptionItem {
    std::string text;
    int index = 0;
    int time = 0;
    std::string json;
};

// The record of the lesson being recorded on this computer: who records it
// for which class, its folder, whether it is recording, the captions so far
// and the times at which it divides into paragraphs. The pipe's commands
// change it (all from the pipe's one thread); the classroom server and the
// status broadcast read it. Two changes go out at once as notices to every
// classroom client: each record status and each new caption.
//
// One recursive lock guards the whole record; readers hold it for their
// whole read (Read), so they always see one consistent record. The notice
// sender is called with the lock held and must not take it again from
// another thread: the lock order is course lock before the client list.
class CourseRecord {
public:
    struct Fields {
        std::string weikePath;
        std::string weikeId;
        std::string className;
        std::string phase;
        std::string subject;
        std::string userId;
        std::string createTime;
        int status = kRecordStopped;
        std::vector<CaptionItem> captions;
        int captionCounter = 0;  // the index the next caption gets
        std::vector<int> paragraphTimes;
        std::string paragraph;  // paragraphTimes as "1000,5200"
        // The compact course object (CourseObject) in two parts, so that a
        // member "index" can go between them: {"className":…,"createTime":…,
        // and "phase":…,"weikePath":…}. Every change keeps them in step.
        std::string courseHead;
        std::string courseTail;
    };

    using NoticeSender = std::function<void(const std::string& text)>;

    CourseRecord();

    // Where the notices go; set once before the first command.
    void SetNoticeSender(NoticeSender sender) { _sendNotice = std::move(sender); }

    // Loads the lesson folder's "info.json" and sets the status to
    // recording (one notice). False, with the record unchanged, when the
    // file is missing or is not JSON (then said in the log). Throws
    // JsonKindError when a member is not text; what was changed before stays.
    bool StartCourse(const std::string& folder);
    // Stores the status and sends its notice; a stop first rebuilds the
    // paragraph times from the lesson folder.
    void SetRecordStatus(int status);
    // paragraphTimes and paragraph anew from the lesson folder's
    // "ppt/ppt.json", else "vad/vad.json"; empty without a lesson folder.
    void BuildParagraph(const std::string& folder);
    // Sends the caption's notice, then stores it. The text is in the system
    // code page; it is cut at its last line break.
    void AddCaption(const std::string& text, int time);
    void ClearCaptions();
    // Empties the record and stores the teacher's fields; no notice.
    void Login(const std::string& userId, const std::string& className, const std::string& subject,
               const std::string& phase);
    // Empties the record; no notice.
    void Logout();

    // Runs `reader` on the record under the course lock and returns its result.
    template <typename Reader>
    auto Read(Reader&& reader) const {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        return reader(static_cast<const Fields&>(_fields));
    }

private:
    // Writes the course object's parts anew when it goes, also when the
    // change stops part-way; made after the course lock is taken.
    class Change;

    void SendNotice(const Json::Value& notice);

    mutable std::recursive_mutex _lock;
    Fields _fields;
    NoticeSender _sendNotice;
};

// The course object of the notices, replies and datagrams: "className",
// "createTime", "phase", "status", "subject", "userId", "weikeId" and
// "weikePath".
Json::Value CourseObject(const CourseRecord::Fields& fields);
