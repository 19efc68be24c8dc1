#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "upload/store/SqlColumn.h"
#include "upload/store/SqlConnection.h"
#include "upload/store/SqlRow.h"
#include "upload/store/SqlTableAccess.h"
#include "upload/store/UploadTaskInfo.h"

// The upload tool's job store: one object per process over "upload.db",
// whose table "upload" keeps every lesson upload job as a row. Folder paths
// are compared as UTF-8 text in the table and given here in the ANSI code
// page. Every operation holds the store's mutex from start to end; none
// calls another while holding it.
//
//     auto store = upload_sqlite::instance();
//     if (!store->open(dataDir + "/upload.db")) { ... }
//     UploadTaskInfo job;
//     if (store->get_record(&job, userId, "") == 1) { ... }
class upload_sqlite {
public:
    // The one store; made by the first call (thread-safe).
    static std::shared_ptr<upload_sqlite> instance();

    ~upload_sqlite();
    upload_sqlite(const upload_sqlite&) = delete;
    upload_sqlite& operator=(const upload_sqlite&) = delete;

    // Opens or creates the database (not its folder) and the table. A table
    // on disk whose columns differ from the job's columns is rebuilt or set
    // aside (logged); false when that is impossible.
    bool open(std::string path);
    // The last open failed because the file is no SQLite database or is
    // damaged (rather than, say, a folder that cannot be written).
    bool is_unreadable() const;
    // Every row to the log at info level.
    void log_records();
    // A row whose state is not 2 exists.
    bool isExistRecord();
    // Rows in state 1, of that user when userId is not empty.
    int get_counts(std::string userId);
    // The next job to upload (state 1; of that user and folder when given):
    // a job whose text is still to go first, then one whose audio is, then
    // any. 1 and out filled, or 0 and out unchanged.
    int get_record(UploadTaskInfo* out, std::string userId, std::string path);
    // Appends every job not in state 2 (of that user when given); the size
    // of out afterwards, or 0 when the table is not open.
    int get_records(std::vector<UploadTaskInfo>& out, std::string userId);
    bool add_record(const UploadTaskInfo* record);
    // Deletes every row of the record's folder.
    bool del_record(const UploadTaskInfo* record);
    // Writes the record over the first row of its folder; false when there
    // is none. A paused or finished job is never put back to waiting.
    bool update_record(const UploadTaskInfo* record);
    // Sets the state of the first row of the folder: 1 written, 0 failed,
    // -2 no such row.
    int update_record(int state, std::string path);
    bool has_path(std::string path);
    // The folder's first row has a status of 0 or 1.
    bool is_status_ok(std::string path);

    // The row's cells from the record (the key cell unchanged), and back.
    static bool data_to_record(const UploadTaskInfo* record, sql::Row* row);
    static bool record_to_data(const sql::Row* row, UploadTaskInfo* record);
    // The table's columns, ending with an EndOfList entry.
    static const sql::Column* table_columns();

private:
    upload_sqlite() = default;

    sql::Condition path_is(const std::string& path) const;
    bool open_table(const std::string& path);

    mutable std::mutex _mutex;  // guards everything below
    sql::Connection _connection;
    std::string _path;
    std::unique_ptr<sql::TableAccess> _table;
    bool _unreadable = false;
};
