#include "update/tests/RevloProgram.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/FileContents.h"
#include "tests/support/Openssl.h"
#include "tests/support/TestFolders.h"

namespace revlo::test {

namespace fs = std::filesystem;

using lumo::test::Openssl;

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder reader;
    std::string errors;
    return Json::parseFromStream(reader, in, &value, &errors) ? value : Json::Value();
}

namespace {

// A program folder of its own for each program of a test.
fs::path NewProgramFolder() {
    static int made = 0;
    return lumo::test::TestRoot() / ("program" + std::to_string(++made)) / "update";
}

}  // namespace

RevloProgram::RevloProgram(const std::string& variant) : _variant(variant), _folder(NewProgramFolder()) {
    fs::create_directories(_folder / "temp");
    const fs::path built = lumo::test::BinDir() / "update";
    fs::copy_file(built / variant, _folder / variant);
    fs::copy_file(lumo::test::BinDir() / "libTrabex.so", _folder / "libTrabex.so");
    fs::copy(built / "Themes", _folder / "Themes", fs::copy_options::recursive);
    Openssl({"genpkey", "-algorithm", "ed25519", "-out", (_folder / "temp" / "key.pem").string()});
    Openssl({"pkey", "-in", (_folder / "temp" / "key.pem").string(), "-pubout", "-out",
             (_folder / "package.pem").string()});
}

void RevloProgram::writeIni(const std::string& settingsLines, const std::string& key) const {
    std::ofstream(_folder / "revlo.ini") << "[Product]\nName=Lumora\nTitle=Lumora\n"
                                         << "[Settings]\nPackageKey=" << key << "\n"
                                         << settingsLines << "\n[Local]\nServerUrl=" << _server.url("/check") << "\n";
}

std::string RevloProgram::script(const std::string& name, int exitCode) const {
    return "#!/bin/sh\n# " + name + "\necho \"$0 $@\" >> '" + (_folder / "installers.txt").string() + "'\nexit " +
           std::to_string(exitCode) + "\n";
}

void RevloProgram::sign(const fs::path& file, Signature signature) const {
    if (signature == Signature::kNone) return;
    const fs::path sig = file.string() + ".sig";
    Openssl({"pkeyutl", "-sign", "-rawin", "-inkey", (_folder / "temp" / "key.pem").string(), "-in", file.string(),
             "-out", sig.string()});
    if (signature == Signature::kTampered) {
        std::ofstream(file, std::ios::app) << "rm -rf \"$HOME\"\n";
    }
}

std::string RevloProgram::servePackage(const std::string& name, int exitCode, Signature signature,
                                       lumo::test::FileOptions options) {
    const fs::path staged = lumo::test::TestRoot() / "served" / name;
    fs::create_directories(staged.parent_path());
    std::ofstream(staged) << script(name, exitCode);
    sign(staged, signature);
    _server.route("/pkg/" + name, _server.serveFile(platform::ReadFileContents(staged).value_or(""), options));
    if (signature != Signature::kNone) {
        _server.route("/pkg/" + name + ".sig",
                      _server.serveFile(platform::ReadFileContents(staged.string() + ".sig").value_or("")));
    }
    return packageUrl(name);
}

void RevloProgram::placePackage(const std::string& name, int exitCode, Signature signature) const {
    const fs::path file = _folder / "temp" / "Update" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << script(name, exitCode);
    sign(file, signature);
}

void RevloProgram::answer(int status, const std::string& body) {
    _server.route("/check", [status, body](lumo::test::HttpPeer::Request&, lumo::test::HttpPeer::Response& response,
                                           lumo::test::PeerRequest&, int) {
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentType("application/json");
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    });
}

std::unique_ptr<lumo::test::ChildProcess> RevloProgram::start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{(_folder / _variant).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = (_folder / "stdout.txt").string();
    options.stderrFile = options.stdoutFile;
    return std::make_unique<lumo::test::ChildProcess>(argv, options);
}

std::string RevloProgram::log() const { return platform::ReadFileContents(_folder / "log" / "revlo.log").value_or(""); }

std::vector<std::string> RevloProgram::installers() const {
    std::vector<std::string> lines;
    std::istringstream in(platform::ReadFileContents(_folder / "installers.txt").value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int Lwin(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv{(lumo::test::BinDir() / "lwin").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    const std::string text = lumo::test::CommandOutput(argv, &code, 30000);
    if (output != nullptr) *output = text;
    return code;
}

Json::Value Dump(const std::string& target) {
    std::string output;
    return Lwin({"dump", "--timeout", "5000", target}, &output) == 0 ? ParseJson(output) : Json::Value();
}

const Json::Value* FindControl(const Json::Value& node, const std::string& name) {
    if (node.isObject()) {
        if (node.isMember("name") && node["name"].isString() && node["name"].asString() == name) return &node;
        for (const auto& member : node.getMemberNames()) {
            if (const auto* found = FindControl(node[member], name)) return found;
        }
    } else if (node.isArray()) {
        for (const auto& element : node) {
            if (const auto* found = FindControl(element, name)) return found;
        }
    }
    return nullptr;
}

std::string Tip(const std::string& target) {
    const Json::Value dump = Dump(target);
    const Json::Value* tip = FindControl(dump, "process_tip");
    return tip != nullptr ? (*tip)["text"].asString() : std::string();
}

}  // namespace revlo::test
