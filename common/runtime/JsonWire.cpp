#include "common/runtime/JsonWire.h"

#include <Poco/JSON/Array.h>

namespace {

// Written straight into the text, without a stream: the channel writes one
// for every datagram it sends.
void AppendString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendValue(std::string& out, const Poco::Dynamic::Var& value);

// The members in the object's own order: sorted by key, or as inserted
// where the object keeps that (the masked copies of logged requests).
void AppendObject(std::string& out, const Poco::JSON::Object& object) {
    out += '{';
    auto sorted = object.begin();
    bool first = true;
    for (const std::string& key : object.getNames()) {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        if (sorted != object.end() && sorted->first == key) {
            AppendValue(out, sorted->second);
            ++sorted;
        } else {
            AppendValue(out, object.get(key));
        }
    }
    out += '}';
}

void AppendArray(std::string& out, const Poco::JSON::Array& array) {
    out += '[';
    for (auto it = array.begin(); it != array.end(); ++it) {
        if (it != array.begin()) out += ',';
        AppendValue(out, *it);
    }
    out += ']';
}

// The value as the JSON library's stringify writes it, but for the escaping
// and the key order above.
void AppendValue(std::string& out, const Poco::Dynamic::Var& value) {
    using Poco::JSON::Array;
    using Poco::JSON::Object;
    const std::type_info& type = value.type();
    if (type == typeid(Object)) {
        AppendObject(out, value.extract<Object>());
    } else if (type == typeid(Object::Ptr)) {
        const Object::Ptr& object = value.extract<Object::Ptr>();
        if (object) {
            AppendObject(out, *object);
        } else {
            out += "null";
        }
    } else if (type == typeid(Array)) {
        AppendArray(out, value.extract<Array>());
    } else if (type == typeid(Array::Ptr)) {
        const Array::Ptr& array = value.extract<Array::Ptr>();
        if (array) {
            AppendArray(out, *array);
        } else {
            out += "null";
        }
    } else if (value.isEmpty()) {
        out += "null";
    } else if ((value.isNumeric() || value.isBoolean()) && type != typeid(char)) {
        out += value.convert<std::string>();
    } else if (value.isString() || value.isDateTime() || value.isDate() || value.isTime() || type == typeid(char)) {
        AppendString(out, value.convert<std::string>());
    } else {
        out += value.convert<std::string>();
    }
}

}  // namespace

std::string CompactJson(const Poco::JSON::Object& object) {
    std::string wire;
    wire.reserve(128);
    AppendObject(wire, object);
    return wire;
}
