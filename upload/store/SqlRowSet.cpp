#include "upload/store/SqlRowSet.h"

#include <sqlite3.h>

#include <memory>

namespace sql {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

int Bind(sqlite3_stmt* stmt, int index, const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return sqlite3_bind_int64(stmt, index, *i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return sqlite3_bind_double(stmt, index, *d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(stmt, index);
}

}  // namespace

RowSet::RowSet(sqlite3* db, const Column* columns) : _db(db), _columns(columns) {}

RowSet::RowSet(sqlite3* db, const ColumnList& columns) : _db(db), _columns(columns) {}

bool RowSet::fail(int code) {
    _result = code;
    _error = _db != nullptr ? sqlite3_errmsg(_db) : "no database";
    _rows.clear();
    return false;
}

bool RowSet::query(const Query& q) {
    _error.clear();
    _rows.clear();
    _result = 1;
    if (_db == nullptr) {
        return fail(SQLITE_MISUSE);
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(_db, q.text.c_str(), static_cast<int>(q.text.size()), &raw, nullptr);
    Statement stmt(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK) {
        return fail(rc);
    }
    for (std::size_t i = 0; i < q.params.size(); ++i) {
        if ((rc = Bind(raw, static_cast<int>(i + 1), q.params[i])) != SQLITE_OK) {
            return fail(rc);
        }
    }
    // Which list column each result column fills, found once by name.
    const int count = sqlite3_column_count(raw);
    std::vector<const Column*> targets(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(raw, i);
        targets[static_cast<std::size_t>(i)] = name != nullptr ? _columns.find(name) : nullptr;
    }
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        Row row(&_columns);
        for (int i = 0; i < count; ++i) {
            const Column* column = targets[static_cast<std::size_t>(i)];
            if (column == nullptr || sqlite3_column_type(raw, i) == SQLITE_NULL) {
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
            const int bytes = sqlite3_column_bytes(raw, i);
            row.set_text(column->name(), std::string(text != nullptr ? text : "", static_cast<std::size_t>(bytes)));
        }
        _rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        return fail(rc);
    }
    _result = SQLITE_OK;
    return true;
}

const Cell* RowSet::first_cell() const {
    if (_rows.empty() || _rows.front().cells().empty()) {
        return nullptr;
    }
    return &_rows.front().cells().front();
}

}  // namespace sql
