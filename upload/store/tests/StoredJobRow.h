#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace sendrel::test {

// A job's state and last stored chunk as the store file holds them, read
// beside a running engine or program; state -1 when the store holds no job
// of the path.
struct JobRow {
    int nTransState = -1;
    int VideoUploadPro = -9;
};

inline JobRow StoredJobRow(const std::filesystem::path& db, const std::string& path) {
    JobRow row;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 5000);  // the engine may be writing
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "select nTransState, VideoUploadPro from upload where path = ?", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                row = JobRow{sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)};
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return row;
}

}  // namespace sendrel::test
