#pragma once

#include <json/value.h>

#include <list>
#include <string>

#include "upload/engine/ThumbRecord.h"
#include "upload/engine/UploadStatusInfo.h"
#include "upload/store/CourseInfo.h"

// The small JSON files of a lesson folder: "info.json" (CourseInfo),
// "thirdinfo.json" (UploadStatusInfo) and "vad/temp.json" (ThumbRecord
// lines). Paths are in the ANSI code page. A key that is missing, or that
// holds a value of a type its member cannot take, reads as missing; no
// value of a file can make a reader throw. The writers replace a file at
// once (temp file and rename), so a reader never meets half of one.

// Fills every member from the file, with the defaults for missing keys
// (weikeName "Lumora", isUploadVad 1, hardWareOption -1, the rest empty,
// false or 0). True when the file was read and parsed.
bool ReadCourseInfo(const std::string& path, CourseInfo& out);
// Writes the 24 keys of the description (not offlineAudioContextId).
bool WriteCourseInfo(const std::string& path, const CourseInfo& info);

// Members whose key is missing keep their values. True when the file was
// read and parsed.
bool ReadUploadStatusFile(const std::string& path, UploadStatusInfo& out);
bool WriteUploadStatusFile(const std::string& path, const UploadStatusInfo& info);

// Appends a record for every line that is a JSON object; blank lines are
// skipped, lines that do not parse are reported on standard output and
// skipped. False only when the file cannot be opened.
bool ReadThumbRecords(const std::string& path, std::list<ThumbRecord>& out);
// Rewrites the list: one JSON object a line, in the list's order. A file
// that cannot be written is logged.
void WriteThumbnailList(const std::string& path, const std::list<ThumbRecord>& entries);

// The value as indented text (3 blanks, UTF-8 kept) and a line end. On
// failure "Failed to create rewrite file: " and the path on standard output.
bool WriteJsonFile(const std::string& path, const Json::Value& value);

// "%d" of the value.
std::string IntToString(int value);
