#include "upload/store/upload_sqlite.h"

#include <sqlite3.h>

#include <exception>

#include "common/log/Log.h"

namespace {

const char* const kTableName = "upload";

void StoreError(const std::string& text) { Log::Error(text); }

// The condition, narrowed to one user's jobs when a user is given.
sql::Condition OfUser(sql::Condition where, const std::string& userId) {
    if (!userId.empty()) {
        where.and_(sql::Condition::equals("userId", userId));
    }
    return where;
}

}  // namespace

std::shared_ptr<upload_sqlite> upload_sqlite::instance() {
    static const std::shared_ptr<upload_sqlite> store(new upload_sqlite);
    return store;
}

upload_sqlite::~upload_sqlite() {
    _table.reset();
    _connection.close();
}

sql::Condition upload_sqlite::path_is(const std::string& path) const { return sql::Condition::equals("path", path); }

bool upload_sqlite::is_unreadable() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _unreadable;
}

bool upload_sqlite::open(std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    const bool opened = open_table(path);
    const int code = _connection.last_error();
    _unreadable = !opened && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT);
    return opened;
}

bool upload_sqlite::open_table(const std::string& path) {
    try {
        _table.reset();
        _path = path;
        if (!_connection.open(path)) {
            StoreError("fail to open database:" + path);
            return false;
        }
        auto table = std::make_unique<sql::TableAccess>(_connection.handle(), table_columns(), kTableName);
        if (!table->exists()) {
            if (!table->create()) {
                StoreError("fail to create table \"upload\"! ");
                return false;
            }
            _table = std::move(table);
            return true;
        }
        const sql::Conformity found = table->conform();
        switch (found.kind) {
            case sql::Conformity::Matches:
                break;
            case sql::Conformity::Migrated:
                StoreError("table \"upload\" had other columns; its rows now stand in a new table" +
                           (found.aside.empty() ? std::string() : ", the old one kept as " + found.aside));
                break;
            case sql::Conformity::SetAside:
                StoreError("table \"upload\" had other columns and its rows could not be moved; kept as " +
                           found.aside + ", a new table started");
                break;
            case sql::Conformity::Failed:
                StoreError("table \"upload\" has other columns and cannot be rebuilt: " + found.error);
                return false;
        }
        _table = std::move(table);
        return true;
    } catch (const std::exception& e) {
        StoreError(std::string("database open fail err:") + e.what());
        return false;
    }
}

void upload_sqlite::log_records() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || !_table->select_all()) {
        return;
    }
    for (const sql::Row& row : _table->rows()) {
        Log::Info(row.to_text());
    }
}

bool upload_sqlite::isExistRecord() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table) {
        StoreError("upload_sqlite::isExistRecord table uninitialize!");
        return false;
    }
    try {
        return _table->select_where(sql::Condition::not_equals("nTransState", 2)) && !_table->rows().empty();
    } catch (const std::exception& e) {
        StoreError(std::string("get counts err:") + e.what());
        return false;
    }
}

int upload_sqlite::get_counts(std::string userId) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table) {
        StoreError("upload_sqlite::get_counts table uninitialize!");
        return 0;
    }
    try {
        const sql::Condition where = OfUser(sql::Condition::equals("nTransState", 1), userId);
        return _table->select_where(where) ? static_cast<int>(_table->rows().size()) : 0;
    } catch (const std::exception& e) {
        StoreError(std::string("get counts err:") + e.what());
        return 0;
    }
}

int upload_sqlite::get_record(UploadTaskInfo* out, std::string userId, std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table) {
        StoreError("upload_sqlite::get_recordtable uninitialize!");
        return 0;
    }
    try {
        sql::Condition base = OfUser(sql::Condition::equals("nTransState", 1), userId);
        if (!path.empty()) {
            base.and_(path_is(path));
        }
        const sql::Condition tries[] = {
            sql::Condition(base).and_(sql::Condition::at_most("isTextUploaded", 0)),
            sql::Condition(base).and_(sql::Condition::at_most("isAudioUploaded", 0)),
            base,
        };
        for (const sql::Condition& where : tries) {
            if (_table->select_where(where) && !_table->rows().empty()) {
                record_to_data(&_table->rows().front(), out);
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        StoreError(std::string("get_record err:") + e.what());
        return 0;
    }
}

int upload_sqlite::get_records(std::vector<UploadTaskInfo>& out, std::string userId) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table) {
        StoreError("upload_sqlite::get_recordstable uninitialize!");
        return 0;
    }
    try {
        if (_table->select_where(OfUser(sql::Condition::not_equals("nTransState", 2), userId))) {
            for (const sql::Row& row : _table->rows()) {
                UploadTaskInfo record;
                record_to_data(&row, &record);
                out.push_back(std::move(record));
            }
        }
    } catch (const std::exception& e) {
        StoreError(std::string("get_record err:") + e.what());
    }
    return static_cast<int>(out.size());
}

bool upload_sqlite::add_record(const UploadTaskInfo* record) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || record == nullptr) {
        StoreError("upload_sqlite::add_record invalid params");
        return false;
    }
    try {
        sql::Row row(&_table->columns());
        data_to_record(record, &row);
        if (!_table->insert_row(&row)) {
            StoreError("fail to addRecord record path:" + record->path);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        StoreError(std::string("add_record err:") + e.what());
        return false;
    }
}

bool upload_sqlite::del_record(const UploadTaskInfo* record) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || record == nullptr) {
        StoreError("upload_sqlite::del_record invalid params");
        return false;
    }
    if (!_table->delete_where(path_is(record->path))) {
        StoreError("fail to deleteRecords record path:" + record->path);
        return false;
    }
    return true;
}

bool upload_sqlite::update_record(const UploadTaskInfo* record) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || record == nullptr) {
        StoreError("upload_sqlite::update_record invalid params");
        return false;
    }
    if (!_table->select_where(path_is(record->path)) || _table->rows().empty()) {
        return false;
    }
    sql::Row row = _table->rows().front();
    const std::int64_t stored = row.cell("nTransState")->as_integer();
    if ((stored == 0 || stored == 2) && record->nTransState == 1) {
        return true;  // a paused or finished job is not revived by a whole-record write
    }
    data_to_record(record, &row);
    if (!_table->update_row(&row)) {
        StoreError("fail to updataRecord record path:" + record->path);
        return false;
    }
    return true;
}

int upload_sqlite::update_record(int state, std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || path.empty()) {
        StoreError("upload_sqlite::update_record invalid params");
        return 0;
    }
    if (!_table->select_where(path_is(path)) || _table->rows().empty()) {
        StoreError("upload_sqlite::update_record no record exist");
        return -2;
    }
    sql::Row row = _table->rows().front();
    UploadTaskInfo record;
    record_to_data(&row, &record);
    record.nTransState = state;
    data_to_record(&record, &row);
    if (!_table->update_row(&row)) {
        StoreError("fail to updataRecord record path:" + record.path);
        return 0;
    }
    return 1;
}

bool upload_sqlite::has_path(std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _table && _table->select_where(path_is(path)) && !_table->rows().empty();
}

bool upload_sqlite::is_status_ok(std::string path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_table || !_table->select_where(path_is(path)) || _table->rows().empty()) {
        return false;
    }
    UploadTaskInfo record;
    record_to_data(&_table->rows().front(), &record);
    return record.status == 0 || record.status == 1;
}
