#include "upload/engine/LessonFiles.h"

#include <json/writer.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "platform/FileContents.h"

namespace {

// The member's value when the object holds it with a usable type.
const Json::Value* Member(const Json::Value& object, const char* key) {
    return object.isObject() ? object.find(key, key + std::char_traits<char>::length(key)) : nullptr;
}

bool ReadString(const Json::Value& object, const char* key, std::string& out) {
    const Json::Value* v = Member(object, key);
    if (v == nullptr || !v->isString()) {
        return false;
    }
    out = v->asString();
    return true;
}

// As the JSON library converts booleans and numbers within range.
bool ReadInt(const Json::Value& object, const char* key, int& out) {
    const Json::Value* v = Member(object, key);
    if (v == nullptr) {
        return false;
    }
    if (v->isBool() || v->isInt()) {
        out = v->asInt();
        return true;
    }
    if (v->isDouble() && v->asDouble() >= INT_MIN && v->asDouble() <= INT_MAX) {
        out = static_cast<int>(v->asDouble());
        return true;
    }
    return false;
}

bool ReadBool(const Json::Value& object, const char* key, bool& out) {
    const Json::Value* v = Member(object, key);
    if (v == nullptr || !(v->isBool() || v->isNumeric())) {
        return false;
    }
    out = v->asBool();
    return true;
}

void TextOr(const Json::Value& root, const char* key, std::string& out, const char* fallback = "") {
    if (!ReadString(root, key, out)) {
        out = fallback;
    }
}

void IntOr(const Json::Value& root, const char* key, int& out, int fallback) {
    if (!ReadInt(root, key, out)) {
        out = fallback;
    }
}

void BoolOr(const Json::Value& root, const char* key, bool& out) {
    if (!ReadBool(root, key, out)) {
        out = false;
    }
}

}  // namespace

std::string IntToString(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

bool WriteJsonFile(const std::string& path, const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    try {
        platform::WriteFileAtomically(path, Json::writeString(builder, value) + "\n");
        return true;
    } catch (const std::exception&) {
        std::cout << "Failed to create rewrite file: " << path << std::endl;
        return false;
    }
}

bool ReadCourseInfo(const std::string& path, CourseInfo& out) {
    Json::Value root;
    const bool parsed = ReadJsonValueFile(path, root);
    if (!parsed) {
        root = Json::Value();
    }
    TextOr(root, "className", out.className);
    TextOr(root, "createTime", out.createTime);
    TextOr(root, "subject", out.subject);
    TextOr(root, "userId", out.userId);
    TextOr(root, "weikeId", out.weikeId);
    TextOr(root, "weikeVideoId", out.weikeVideoId);
    TextOr(root, "zmxs", out.zmxs);
    TextOr(root, "teachId", out.teachId);
    TextOr(root, "phase", out.phase);
    if (const Json::Value* length = Member(root, "videoLength")) {
        // A text as it stands, a whole number as its digits; anything else changes nothing.
        if (length->isString()) {
            out.videoLength = length->asString();
        } else if (IsWholeNumber(*length)) {
            out.videoLength = IntToString(length->asInt());
        }
    } else {
        out.videoLength.clear();
    }
    std::string name;
    out.weikeName = ReadString(root, "weikeName", name) ? name : "Lumora";
    BoolOr(root, "isPptUpload", out.isPptUpload);
    BoolOr(root, "isTextUpload", out.isTextUpload);
    BoolOr(root, "isAudioUpload", out.isAudioUpload);
    BoolOr(root, "isVideoUpload", out.isVideoUpload);
    TextOr(root, "audioContextId", out.audioContextId);
    TextOr(root, "videoContextId", out.videoContextId);
    IntOr(root, "isUploadVad", out.uploadvad, 1);
    BoolOr(root, "isContainOfflineAudio", out.isContatinOfflineAudio);
    IntOr(root, "translateType", out.translateType, 0);
    IntOr(root, "hardWareOption", out.hardWareOption, -1);
    TextOr(root, "courseId", out.courseId);
    TextOr(root, "endTime", out.endTime);
    return parsed;
}

bool WriteCourseInfo(const std::string& path, const CourseInfo& info) {
    Json::Value root(Json::objectValue);
    root["className"] = info.className;
    root["createTime"] = info.createTime;
    root["subject"] = info.subject;
    root["userId"] = info.userId;
    root["weikeId"] = info.weikeId;
    root["weikeVideoId"] = info.weikeVideoId;
    root["zmxs"] = info.zmxs;
    root["teachId"] = info.teachId;
    root["phase"] = info.phase;
    root["videoLength"] = info.videoLength;
    root["weikeName"] = info.weikeName;
    root["isPptUpload"] = info.isPptUpload;
    root["isTextUpload"] = info.isTextUpload;
    root["isAudioUpload"] = info.isAudioUpload;
    root["isVideoUpload"] = info.isVideoUpload;
    root["audioContextId"] = info.audioContextId;
    root["videoContextId"] = info.videoContextId;
    root["isUploadVad"] = info.uploadvad;
    root["isContainOfflineAudio"] = info.isContatinOfflineAudio;
    root["translateType"] = info.translateType;
    root["hardWareOption"] = info.hardWareOption;
    root["courseId"] = info.courseId;
    root["isofflineUpload"] = info.offlineAudioFlag ? 1 : 0;
    root["endTime"] = info.endTime;
    return WriteJsonFile(path, root);
}

bool ReadUploadStatusFile(const std::string& path, UploadStatusInfo& out) {
    Json::Value root;
    if (!ReadJsonValueFile(path, root)) {
        return false;
    }
    ReadString(root, "videopath", out.videopath);
    ReadString(root, "videofile", out.videofile);
    ReadString(root, "weikeid", out.weikeid);
    ReadString(root, "videocontextid", out.videocontextid);
    ReadInt(root, "videolength", out.videolength);
    ReadInt(root, "curchunk", out.curchunk);
    ReadInt(root, "totalchunk", out.totalchunk);
    ReadInt(root, "cancel", out.cancel);
    ReadInt(root, "uploadstatus", out.uploadstatus);
    ReadString(root, "mainvideoid", out.mainvideoid);
    return true;
}

bool WriteUploadStatusFile(const std::string& path, const UploadStatusInfo& info) {
    Json::Value root(Json::objectValue);
    root["videopath"] = info.videopath;
    root["videofile"] = info.videofile;
    root["weikeid"] = info.weikeid;
    root["videocontextid"] = info.videocontextid;
    root["videolength"] = info.videolength;
    root["curchunk"] = info.curchunk;
    root["totalchunk"] = info.totalchunk;
    root["cancel"] = info.cancel;
    root["uploadstatus"] = info.uploadstatus;
    root["mainvideoid"] = info.mainvideoid;
    return WriteJsonFile(path, root);
}

bool ReadThumbRecords(const std::string& path, std::list<ThumbRecord>& out) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        Json::Value item;
        if (!ParseJsonText(line.substr(first), item)) {
            continue;
        }
        ThumbRecord record;
        ReadString(item, "imageType", record.imageType);
        ReadString(item, "thumbname", record.thumbname);
        if (const Json::Value* time = Member(item, "time"); time != nullptr && IsWholeNumber(*time)) {
            record.time = time->asInt();
        }
        ReadString(item, "url", record.url);
        ReadString(item, "contextId", record.contextId);
        out.push_back(record);
    }
    return true;
}

void WriteThumbnailList(const std::string& path, const std::list<ThumbRecord>& entries) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::ofstream out(path, std::ios::trunc);
    for (const ThumbRecord& entry : entries) {
        Json::Value line(Json::objectValue);
        line["imageType"] = entry.imageType;
        line["thumbname"] = entry.thumbname;
        line["time"] = entry.time;
        line["url"] = entry.url;
        line["contextId"] = entry.contextId;
        out << Json::writeString(builder, line) << "\n";
    }
    if (!out.flush()) {
        Log::Error("fail to write thumbnail list ", path);
    }
}
