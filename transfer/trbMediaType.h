#pragma once

#include <map>
#include <string>

namespace trabex {

// A header value of the form "type/subtype; name=value; ..." with its
// parameters in the byte order of their names.
class trbMediaType {
public:
    trbMediaType(std::string type, std::string subtype) : type_(std::move(type)), subtype_(std::move(subtype)) {}

    void setParameter(const std::string& name, const std::string& value) { parameters_[name] = value; }
    // A value is quoted when it holds anything but ASCII letters, digits,
    // ".", "_" and "-"; inside the quotes '"' and '\' are escaped with '\'.
    // Throws Poco::Exception for a value with CR, LF or NUL, which
    // would break the header apart.
    std::string toString() const;

private:
    std::string type_;
    std::string subtype_;
    std::map<std::string, std::string> parameters_;
};

}  // namespace trabex
