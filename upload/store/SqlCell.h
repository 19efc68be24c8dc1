#pragma once

#include <cstdint>
#include <string>

#include "upload/store/SqlColumn.h"

namespace sql {

// One value of a row, kept as text: null, or the text SQLite gave or a
// setter wrote. A new cell is null, empty and of type Undefined.
class Cell {
public:
    const std::string& text() const { return _text; }
    bool is_null() const { return _null; }
    ColumnType type() const { return _type; }
    void set_type(ColumnType type) { _type = type; }

    void set_null();
    void set_text(std::string text);
    // "%lld" of the value.
    void set_integer(std::int64_t value);

    // A Time cell as a date text (Timestamp), any other as stored.
    std::string as_text() const;
    // 0 for a null cell; else the leading number of the text ("%lld").
    std::int64_t as_integer() const;
    // "null" for a null cell, else as_text (used to log rows).
    std::string to_text() const;

private:
    std::string _text;
    bool _null = true;
    ColumnType _type = ColumnType::Undefined;
};

// Seconds since 1970, shown as local time.
class Timestamp {
public:
    explicit Timestamp(std::int64_t seconds) : _seconds(seconds) {}
    // "%d-%m-%Y %H:%M, %a"; empty when the time cannot be shown.
    std::string to_text() const;

private:
    std::int64_t _seconds;
};

}  // namespace sql
