// The table "upload" and the mapping between its rows and UploadTaskInfo.
#include "common/log/Log.h"
#include "upload/store/SqlText.h"
#include "upload/store/upload_sqlite.h"

namespace {

using sql::Column;
using sql::ColumnType;

const Column kUploadColumns[] = {
    Column(sql::ColumnRole::Key),
    Column("path", ColumnType::Text, sql::NotNull),
    Column("className", ColumnType::Text),
    Column("weikeName", ColumnType::Text),
    Column("createTime", ColumnType::Text),
    Column("endTime", ColumnType::Text),
    Column("subject", ColumnType::Text),
    Column("userId", ColumnType::Text),
    Column("weikeId", ColumnType::Text),
    Column("weikeVideoId", ColumnType::Text),
    Column("phase", ColumnType::Text),
    Column("zmxs", ColumnType::Text),
    Column("teachId", ColumnType::Text),
    Column("videoLength", ColumnType::Text),
    Column("isPptUpload", ColumnType::Bool),
    Column("isTextUpload", ColumnType::Bool),
    Column("isAudioUpload", ColumnType::Bool),
    Column("isVideoUpload", ColumnType::Bool),
    Column("audioContextId", ColumnType::Text),
    Column("videoContextId", ColumnType::Text),
    Column("chunksize", ColumnType::Text),
    Column("failchunks", ColumnType::Text),
    Column("totalchunk", ColumnType::Integer),
    Column("failreason", ColumnType::Text),
    Column("status", ColumnType::Text),
    Column("videoTatalsize", ColumnType::Text),
    Column("isTextUploaded", ColumnType::Bool),
    Column("isAudioUploaded", ColumnType::Bool),
    Column("VideoUploadPro", ColumnType::Integer),
    Column("IsDdxc", ColumnType::Bool),
    Column("textlength", ColumnType::Integer),
    Column("audiolength", ColumnType::Integer),
    Column("nTransState", ColumnType::Integer),
    Column("IsCancel", ColumnType::Integer),
    Column("uploadvad", ColumnType::Integer),
    Column("isContatinOfflineAudio", ColumnType::Bool),
    Column("translateType", ColumnType::Integer),
    Column("isOfflineAudioUpload", ColumnType::Bool),
    Column("isOnlineAudioUpload", ColumnType::Bool),
    Column("hardWareOption", ColumnType::Integer),
    Column("courseId", ColumnType::Text),
    Column("timeuse", ColumnType::Integer),
    Column("totalLength", ColumnType::Integer),
    Column(sql::ColumnRole::EndOfList),
};

// A text column that holds null for an empty text.
void SetOptionalText(sql::Row* row, const char* name, const std::string& text) {
    if (text.empty()) {
        row->set_null(name);
    } else {
        row->set_text(name, text);
    }
}

std::string TextOf(const sql::Row* row, const char* name) {
    const sql::Cell* cell = row->cell(name);
    return cell != nullptr ? cell->text() : std::string();
}

std::int64_t IntegerOf(const sql::Row* row, const char* name) {
    const sql::Cell* cell = row->cell(name);
    return cell != nullptr ? cell->as_integer() : 0;
}

bool BoolOf(const sql::Row* row, const char* name) {
    const sql::Cell* cell = row->cell(name);
    return cell != nullptr && !cell->is_null() && cell->text() == "1";
}

void LogInvalid(const char* operation) { Log::Error(operation, " invalid params"); }

}  // namespace

const sql::Column* upload_sqlite::table_columns() { return kUploadColumns; }

bool upload_sqlite::data_to_record(const UploadTaskInfo* record, sql::Row* row) {
    if (record == nullptr || row == nullptr) {
        LogInvalid("upload_sqlite::data_to_record");
        return false;
    }
    const CourseInfo& c = record->course;
    row->set_text("path", record->path);
    SetOptionalText(row, "className", c.className);
    row->set_text("weikeName", c.weikeName);
    SetOptionalText(row, "createTime", c.createTime);
    SetOptionalText(row, "endTime", c.endTime);
    SetOptionalText(row, "subject", c.subject);
    SetOptionalText(row, "userId", c.userId);
    SetOptionalText(row, "weikeId", c.weikeId);
    SetOptionalText(row, "weikeVideoId", c.weikeVideoId);
    SetOptionalText(row, "phase", c.phase);
    SetOptionalText(row, "zmxs", c.zmxs);
    SetOptionalText(row, "teachId", c.teachId);
    SetOptionalText(row, "videoLength", c.videoLength);
    row->set_bool("isPptUpload", c.isPptUpload);
    row->set_bool("isTextUpload", c.isTextUpload);
    row->set_bool("isAudioUpload", c.isAudioUpload);
    row->set_bool("isVideoUpload", c.isVideoUpload);
    SetOptionalText(row, "audioContextId", c.audioContextId);
    SetOptionalText(row, "videoContextId", c.videoContextId);
    row->set_text("chunksize", sql::int_to_text(record->chunksize));
    row->set_text("failchunks", sql::int_to_text(record->failchunks));
    row->set_integer("totalchunk", record->totalchunk);
    SetOptionalText(row, "failreason", record->failreason);
    row->set_text("status", sql::int_to_text(record->status));
    row->set_text("videoTatalsize", sql::int_to_text(record->videoTatalsize));
    row->set_bool("isTextUploaded", record->isTextUploaded != 0);
    row->set_bool("isAudioUploaded", record->isAudioUploaded != 0);
    row->set_integer("VideoUploadPro", record->VideoUploadPro);
    row->set_bool("IsDdxc", record->IsDdxc != 0);
    row->set_integer("textlength", record->textlength);
    row->set_integer("audiolength", record->audiolength);
    row->set_integer("nTransState", record->nTransState);
    row->set_integer("IsCancel", record->IsCancel ? 1 : 0);
    row->set_integer("uploadvad", c.uploadvad);
    row->set_bool("isContatinOfflineAudio", c.isContatinOfflineAudio);
    row->set_integer("translateType", c.translateType);
    row->set_bool("isOfflineAudioUpload", record->isOfflineAudioUpload);
    row->set_bool("isOnlineAudioUpload", record->isOnlineAudioUpload);
    row->set_integer("hardWareOption", c.hardWareOption);
    row->set_text("courseId", c.courseId);
    row->set_integer("timeuse", record->timeuse);
    row->set_integer("totalLength", record->totalLength);
    return true;
}

bool upload_sqlite::record_to_data(const sql::Row* row, UploadTaskInfo* record) {
    if (record == nullptr || row == nullptr) {
        LogInvalid("upload_sqlite::record_to_data");
        return false;
    }
    CourseInfo& c = record->course;
    record->path = TextOf(row, "path");
    c.className = TextOf(row, "className");
    c.weikeName = TextOf(row, "weikeName");
    c.createTime = TextOf(row, "createTime");
    c.endTime = TextOf(row, "endTime");
    c.subject = TextOf(row, "subject");
    c.userId = TextOf(row, "userId");
    c.weikeId = TextOf(row, "weikeId");
    c.weikeVideoId = TextOf(row, "weikeVideoId");
    c.phase = TextOf(row, "phase");
    c.zmxs = TextOf(row, "zmxs");
    c.teachId = TextOf(row, "teachId");
    c.videoLength = TextOf(row, "videoLength");
    c.isPptUpload = BoolOf(row, "isPptUpload");
    c.isTextUpload = BoolOf(row, "isTextUpload");
    c.isAudioUpload = BoolOf(row, "isAudioUpload");
    c.isVideoUpload = BoolOf(row, "isVideoUpload");
    c.audioContextId = TextOf(row, "audioContextId");
    c.videoContextId = TextOf(row, "videoContextId");
    record->chunksize = static_cast<int>(sql::text_to_int(TextOf(row, "chunksize")));
    record->failchunks = 0;
    record->totalchunk = static_cast<int>(IntegerOf(row, "totalchunk"));
    record->failreason = TextOf(row, "failreason");
    record->status = static_cast<int>(sql::text_to_int(TextOf(row, "status")));
    record->videoTatalsize = static_cast<int>(IntegerOf(row, "videoTatalsize"));
    record->isTextUploaded = BoolOf(row, "isTextUploaded") ? 1 : 0;
    record->isAudioUploaded = BoolOf(row, "isAudioUploaded") ? 1 : 0;
    record->VideoUploadPro = static_cast<int>(IntegerOf(row, "VideoUploadPro"));
    record->IsDdxc = BoolOf(row, "IsDdxc") ? 1 : 0;
    record->textlength = static_cast<int>(IntegerOf(row, "textlength"));
    record->audiolength = static_cast<int>(IntegerOf(row, "audiolength"));
    record->nTransState = static_cast<int>(IntegerOf(row, "nTransState"));
    record->IsCancel = IntegerOf(row, "IsCancel") != 0;
    c.uploadvad = static_cast<int>(IntegerOf(row, "uploadvad"));
    c.isContatinOfflineAudio = BoolOf(row, "isContatinOfflineAudio");
    c.translateType = static_cast<int>(IntegerOf(row, "translateType"));
    record->isOfflineAudioUpload = BoolOf(row, "isOfflineAudioUpload");
    c.offlineAudioFlag = record->isOfflineAudioUpload;
    record->isOnlineAudioUpload = BoolOf(row, "isOnlineAudioUpload");
    c.hardWareOption = static_cast<int>(IntegerOf(row, "hardWareOption"));
    c.courseId = TextOf(row, "courseId");
    record->timeuse = static_cast<int>(IntegerOf(row, "timeuse"));
    record->totalLength = static_cast<int>(IntegerOf(row, "totalLength"));
    return true;
}
