#include "upload/store/SqlColumn.h"

#include "upload/store/SqlText.h"

namespace sql {

Column::Column(ColumnRole role) : _role(role) {
    if (role == ColumnRole::Key) {
        _name = "_ID";
        _type = ColumnType::Integer;
        _flags = PrimaryKey;
    }
}

Column::Column(std::string name, ColumnType type, int flags) : _name(std::move(name)), _type(type), _flags(flags) {}

std::string Column::type_name() const {
    switch (_type) {
        case ColumnType::Integer:
        case ColumnType::Bool:
        case ColumnType::Time:
            return "INTEGER";
        case ColumnType::Text:
            return "TEXT";
        case ColumnType::Float:
            return "REAL";
        default:
            return "";
    }
}

std::string Column::definition() const {
    std::string text = _name + " " + type_name();
    if ((_flags & PrimaryKey) != 0) {
        text += " PRIMARY KEY";
    }
    if ((_flags & NotNull) != 0) {
        text += " NOT NULL";
    }
    return trim_right(trim_left(text));
}

ColumnList::ColumnList(const Column* columns) {
    for (const Column* c = columns; c != nullptr && c->role() != ColumnRole::EndOfList; ++c) {
        Column column = *c;
        column.set_index(static_cast<int>(_columns.size()));
        _byName.emplace(column.name(), _columns.size());
        _columns.push_back(std::move(column));
    }
}

std::string ColumnList::definitions() const {
    std::string text;
    for (const Column& c : _columns) {
        text += (text.empty() ? "" : ", ") + c.definition();
    }
    return text;
}

std::string ColumnList::names() const {
    std::string text;
    for (const Column& c : _columns) {
        text += (text.empty() ? "" : ", ") + c.name();
    }
    return text;
}

const Column* ColumnList::find(const std::string& name) const {
    const auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : &_columns[it->second];
}

}  // namespace sql
