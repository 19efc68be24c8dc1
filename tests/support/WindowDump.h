#pragma once

// Reading a window's dump (`lwin dump`, Window::dumpState): its controls by name.
#include <json/json.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumo::test {

inline Json::Value ParseDump(const std::string& text) {
    Json::Value dump;
    Json::Reader().parse(text, dump);
    return dump;
}

// The first control of the dump with that name; a null value when none.
inline Json::Value ControlOf(const Json::Value& dump, const std::string& name) {
    std::vector<const Json::Value*> pending{&dump["root"]};
    while (!pending.empty()) {
        const Json::Value* control = pending.back();
        pending.pop_back();
        if ((*control)["name"].asString() == name) return *control;
        for (const auto& child : (*control)["children"]) pending.push_back(&child);
    }
    return Json::Value();
}

// The children of the first control with that name (the rows of a list);
// empty when there is none.
inline std::vector<Json::Value> ChildrenOf(const Json::Value& dump, const std::string& name) {
    const Json::Value control = ControlOf(dump, name);
    std::vector<Json::Value> children;
    for (const auto& child : control["children"]) children.push_back(child);
    return children;
}

// A number attribute of a control ("width", "height"); 0 when it has none.
inline int NumberAttribute(const Json::Value& control, const std::string& attribute) {
    return std::atoi(control["attributes"][attribute].asString().c_str());
}

}  // namespace lumo::test
