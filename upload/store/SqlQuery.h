#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sql {

// A value bound to a statement: null, an integer, a real or a text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// A statement with '?' placeholders and the values bound to them in order.
// Values never become part of the statement's text, so no value can change
// what a statement does.
struct Query {
    std::string text;
    std::vector<Value> params;
};

// A where clause over columns of a table, built from comparisons that are
// joined with "and":
//
//     Condition::equals("nTransState", 1).and_(Condition::equals("path", path))
//
// An empty condition matches every row.
class Condition {
public:
    Condition() = default;

    static Condition equals(const std::string& column, const std::string& value);
    static Condition equals(const std::string& column, std::int64_t value);
    static Condition not_equals(const std::string& column, std::int64_t value);
    static Condition at_most(const std::string& column, std::int64_t value);

    // Both this and `other` must hold.
    Condition& and_(const Condition& other);

    bool empty() const { return _text.empty(); }
    const std::string& text() const { return _text; }
    const std::vector<Value>& params() const { return _params; }

private:
    Condition(std::string text, Value value);

    std::string _text;
    std::vector<Value> _params;
};

}  // namespace sql
