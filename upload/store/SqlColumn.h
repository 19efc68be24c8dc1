#pragma once

#include <map>
#include <string>
#include <vector>

namespace sql {

// How a column's values are declared and bound.
enum class ColumnType : int { Undefined = 0, Integer = 1, Text = 2, Float = 3, Bool = 4, Time = 5 };

// Key marks the row id column; EndOfList ends a static column array.
enum class ColumnRole : int { Plain = 0, Key = 1, EndOfList = 2 };

// Constraint bits of a column.
enum ColumnFlags : int { NotNull = 1, PrimaryKey = 2 };

// One column of a table description.
class Column {
public:
    // A column made from its role alone: Key gives "_ID INTEGER PRIMARY KEY";
    // the others have no name (EndOfList ends an array).
    explicit Column(ColumnRole role);
    Column(std::string name, ColumnType type, int flags = 0);

    const std::string& name() const { return _name; }
    ColumnRole role() const { return _role; }
    ColumnType type() const { return _type; }
    int index() const { return _index; }
    int flags() const { return _flags; }
    void set_index(int index) { _index = index; }

    // "INTEGER" for Integer, Bool and Time; "TEXT"; "REAL"; "" otherwise.
    std::string type_name() const;
    // Name, type, " PRIMARY KEY", " NOT NULL", trimmed: "path TEXT NOT NULL".
    std::string definition() const;

private:
    std::string _name;
    ColumnRole _role = ColumnRole::Plain;
    ColumnType _type = ColumnType::Undefined;
    int _index = -1;
    int _flags = 0;
};

// The columns of a table in order, found by their exact names.
class ColumnList {
public:
    // Takes the array's columns up to the first EndOfList entry.
    explicit ColumnList(const Column* columns);

    const std::vector<Column>& columns() const { return _columns; }
    std::size_t size() const { return _columns.size(); }
    // The definitions joined by ", " (the body of a CREATE statement).
    std::string definitions() const;
    // The names joined by ", ".
    std::string names() const;
    // Null when no column has that name.
    const Column* find(const std::string& name) const;

private:
    std::vector<Column> _columns;
    std::map<std::string, std::size_t> _byName;
};

}  // namespace sql
