#pragma once

#include <string>
#include <vector>

#include "upload/store/SqlColumn.h"
#include "upload/store/SqlQuery.h"
#include "upload/store/SqlRow.h"

struct sqlite3;

namespace sql {

// Runs statements on a connection and keeps the rows of the last one.
// Result columns reach the cells of the column of the same name, so a
// table whose columns stand in another order still reads right; result
// columns that the list does not name are left out.
class RowSet {
public:
    // The handle is not owned.
    RowSet(sqlite3* db, const Column* columns);
    RowSet(sqlite3* db, const ColumnList& columns);
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    // Prepares the statement, binds its values and steps it to the end.
    // False with SQLite's message kept; the rows are then empty.
    bool query(const Query& q);

    const std::vector<Row>& rows() const { return _rows; }
    // The first cell of the first row; null when there is none.
    const Cell* first_cell() const;
    const ColumnList& columns() const { return _columns; }
    const std::string& error() const { return _error; }
    // SQLite's code of the last query; 1 until one succeeds.
    int result() const { return _result; }

private:
    bool fail(int code);

    sqlite3* _db;
    ColumnList _columns;
    std::vector<Row> _rows;
    std::string _error;
    int _result = 1;
};

}  // namespace sql
