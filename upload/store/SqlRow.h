#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upload/store/SqlCell.h"
#include "upload/store/SqlColumn.h"
#include "upload/store/SqlQuery.h"

namespace sql {

// One row of a table: a cell per column of its list, all null when made.
// Setters on a name that is not a column of the list do nothing.
class Row {
public:
    // The list must outlive the row.
    explicit Row(const ColumnList* columns);

    const ColumnList* columns() const { return _columns; }
    const std::vector<Cell>& cells() const { return _cells; }

    // Null when the name is not a column.
    Cell* cell(const std::string& name);
    const Cell* cell(const std::string& name) const;
    const Column* column(const std::string& name) const;
    // The cell of the first Key column; null when there is none.
    const Cell* key_cell() const;

    void set_null(const std::string& name);
    void set_text(const std::string& name, std::string text);
    // "1" or "0".
    void set_bool(const std::string& name, bool value);
    void set_integer(const std::string& name, std::int64_t value);

    // Every cell's to_text, joined by "|".
    std::string to_text() const;

    // "insert into T (names) values (?, ...)" with every cell bound; a null
    // key lets SQLite give the next row id.
    Query insert_sql(const std::string& table) const;
    // "update T set c = ?, ... where _ID = ?" over every column but the key.
    // A row without a key updates every row.
    Query update_sql(const std::string& table) const;

    // The cell as the value bound for a column of that type: integers for
    // Integer, Bool and Time, a real for Float, text otherwise.
    static Value bound_value(const Cell& cell, ColumnType type);

private:
    const ColumnList* _columns;
    std::vector<Cell> _cells;
};

}  // namespace sql
