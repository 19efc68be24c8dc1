#pragma once

#include <string>
#include <vector>

#include "upload/store/SqlColumn.h"
#include "upload/store/SqlQuery.h"
#include "upload/store/SqlRow.h"
#include "upload/store/SqlRowSet.h"

struct sqlite3;

namespace sql {

// What conform() found and did with the table on disk.
struct Conformity {
    enum Kind {
        Matches,   // the columns on disk are those of the list
        Migrated,  // the rows were copied into a table made from the list
        SetAside,  // the old table was renamed to `aside` and a new one made
        Failed,    // nothing changed; `error` says why
    };
    Kind kind = Failed;
    // The name the old table keeps (SetAside, or Migrated with columns the
    // list does not know).
    std::string aside;
    std::string error;
};

// One table of a connection, described by a static column array. Every
// statement names the list's columns, and values are bound, never written
// into a statement. The table's name is a plain identifier fixed in code.
class TableAccess {
public:
    // The handle is not owned and must stay open while this lives.
    TableAccess(sqlite3* db, const Column* columns, std::string name);

    const std::string& name() const { return _name; }
    const ColumnList& columns() const { return _rows.columns(); }

    bool exists();
    // True at once when the table exists; else "CREATE TABLE name (...)".
    bool create();
    // Compares the table on disk with the list (PRAGMA table_info: names,
    // order, types and constraints). A table that differs is rebuilt from
    // the list with the rows of the old one copied by column name; when
    // they cannot be copied (no "path"-like required column, or a row that
    // breaks a constraint) the old table is renamed aside, kept whole, and
    // the new one starts empty. All of it runs in one transaction.
    Conformity conform();

    bool select_all();
    // Every row when the condition is empty.
    bool select_where(const Condition& condition);
    bool delete_where(const Condition& condition);
    // False for no row.
    bool insert_row(const Row* row);
    bool update_row(const Row* row);

    // The rows of the last select.
    const std::vector<Row>& rows() const { return _rows.rows(); }
    // SQLite's message of the last statement that failed.
    const std::string& error() const { return _error; }

private:
    bool run(RowSet& set, const Query& q);
    bool run(const std::string& text);
    std::string unused_name(const std::string& base);

    sqlite3* _db;
    std::string _name;
    RowSet _rows;
    std::string _error;
};

}  // namespace sql
