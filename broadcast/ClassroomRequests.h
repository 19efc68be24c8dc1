#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

class CourseRecord;

// What Castrel answers a classroom client: each request line is a JSON
// object with "req" (text) and "id" (an integer), and gets replies
// {"data":…,"id":<id>,"rsp":200} built from the course record under its lock:
//
//     join          the course object and "index" (the number of captions),
//                   or {"status":0} while stopped
//     recordStatus  the course object, or {"status":0} while stopped
//     paragraph     {"paragraph","status":0,"weikeId"} while stopped, else {"status":1}
//     mscText       "data":{"fromIndex":f,"toIndex":t}: one reply per stored
//                   caption f..t ({"index","status":1,"text","time"}), then
//                   the last of them again (null when none); null when f > t;
//                   {"status":0} without both members. One answer holds at
//                   most kMaxAnswerBytes of captions: a larger range is cut
//                   there (said in the log) and ends as any other.
//
// A request without a usable "req" and "id", an unknown "req" and a request
// whose members are of the wrong kind get the reply "null\n"; a line that is
// not JSON gets none. All of them are said in the log.
class ClassroomRequests {
public:
    explicit ClassroomRequests(const CourseRecord& record) : _record(record) {}

    // The bound of the caption replies of one "mscText" answer.
    static constexpr std::size_t kMaxAnswerBytes = 256 * 1024;

    // Appends the replies to one request line (a trailing "\r" does no
    // harm), each a compact JSON text with its "\n", in the order they are
    // to be sent.
    void Answer(std::string_view line, std::vector<std::string>& replies) const;

private:
    void AnswerRequest(const Json::Value& request, std::string_view line, std::vector<std::string>& replies) const;
    void AnswerCaptions(const Json::Value& request, int id, std::vector<std::string>& replies) const;

    const CourseRecord& _record;
};
