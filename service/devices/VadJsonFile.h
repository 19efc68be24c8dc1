#pragma once

#include <Poco/JSON/Object.h>

#include <functional>
#include <string>
#include <vector>

// The course's thumbnail list "vad/vad.json": one JSON object per line. The
// main window appends a line for each screen or slide picture while the
// thumbnail filter rewrites the file to drop near-duplicates; every append
// and rewrite of every list goes through this one class and its one lock,
// so a line appended while the filter works is never lost, and a rewrite
// goes to a temporary file renamed over the list, so a failed write leaves
// the old list whole.
class VadJsonFile {
public:
    // One line of the list: its object, or none when the line is not a
    // JSON object (such a line is written back as it was).
    struct Line {
        std::string text;
        Poco::JSON::Object::Ptr object;
    };
    using Edit = std::function<void(std::vector<Line>& lines)>;

    explicit VadJsonFile(std::string path) : _path(std::move(path)) {}

    const std::string& path() const { return _path; }
    bool Exists() const;

    // Appends the object as one compact line (members sorted); false, with
    // a log line, when the list cannot be written.
    bool Append(const Poco::JSON::Object& entry) const;
    // The non-empty lines in file order; a line that is not a JSON object
    // comes with a null object. Nothing when the list is missing.
    std::vector<Line> Read() const;
    // Reads the list, lets `edit` change, drop or reorder its lines, and
    // writes the result back, all under the lock. Each line with an object
    // is written from the object (so every member it holds stays), the
    // others as they were. False, with a log line, when the list is missing
    // or cannot be written; the old list then stays as it was.
    bool Rewrite(const Edit& edit) const;

private:
    std::string _path;
};
