#include "platform/FirewallList.h"

#include <algorithm>
#include <stdexcept>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/FileLock.h"
#include "platform/JsonFile.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

std::vector<FirewallList::Application> Load(const std::filesystem::path& file) {
    std::vector<FirewallList::Application> list;
    const auto content = ReadFileContents(file);
    if (!content) {
        return list;
    }
    Json::Value root;
    std::string error;
    if (!ParseJson(*content, root, error) || !root.isArray()) {
        DebugOutput::write("firewall list " + file.string() + " cannot be read, taken as empty: " + error);
        return list;
    }
    for (const Json::Value& item : root) {
        if (item.isObject() && item["path"].isString() && item["name"].isString()) {
            list.push_back({item["path"].asString(), item["name"].asString()});
        }
    }
    return list;
}

}  // namespace

std::filesystem::path FirewallList::file() { return UserFolders::Config() / "lumo" / "firewall" / "authorized.json"; }

std::vector<FirewallList::Application> FirewallList::applications() const { return Load(file()); }

bool FirewallList::contains(const std::string& imagePath) const {
    const auto list = applications();
    return std::any_of(list.begin(), list.end(), [&](const auto& app) { return app.imagePath == imagePath; });
}

bool FirewallList::add(const std::string& imagePath, const std::string& name) {
    if (imagePath.empty() || name.empty()) {
        throw std::invalid_argument("firewall entry needs a path and a name");
    }
    const auto path = file();
    CreatePrivateFolders(path.parent_path());
    FileLock lock(std::filesystem::path(path).replace_extension(".lock"));
    lock.lock();
    auto list = Load(path);
    if (std::any_of(list.begin(), list.end(), [&](const auto& app) { return app.imagePath == imagePath; })) {
        return false;
    }
    list.push_back({imagePath, name});
    Json::Value root(Json::arrayValue);
    for (const auto& app : list) {
        Json::Value item(Json::objectValue);
        item["path"] = app.imagePath;
        item["name"] = app.name;
        root.append(item);
    }
    WriteFileAtomically(path, JsonText(root));
    return true;
}

}  // namespace platform
