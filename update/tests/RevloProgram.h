#pragma once

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/HttpPeer.h"
#include "tests/support/ChildProcess.h"

namespace revlo::test {

// One variant of Revlo in a program folder of its own under the test's
// TestRoot (with Trabex and the layout beside it), its revlo.ini, an
// Ed25519 key pair for its packages, and the update server as an HTTP peer
// in the test. Packages are shell scripts that write "$0 $@" to the
// folder's installers.txt and end with their exit code.
class RevloProgram {
public:
    explicit RevloProgram(const std::string& variant = "LUMO_REVLO_UPDATE_1");

    lumo::test::HttpPeer& server() { return _server; }
    const std::filesystem::path& folder() const { return _folder; }
    // revlo.ini: the server's "/check", the key as `key` names it, and these
    // further lines of [Settings].
    void writeIni(const std::string& settingsLines = "", const std::string& key = "package.pem") const;
    // The public half of the packages' key.
    std::filesystem::path publicKey() const { return _folder / "package.pem"; }

    // A package script, served at "/pkg/NAME" with "/pkg/NAME.sig".
    enum class Signature { kValid, kNone, kTampered };
    std::string servePackage(const std::string& name, int exitCode, Signature signature = Signature::kValid,
                             lumo::test::FileOptions options = {});
    // The same package put in temp/Update as a download would leave it.
    void placePackage(const std::string& name, int exitCode, Signature signature = Signature::kValid) const;
    // Answers the check with this status and body.
    void answer(int status, const std::string& body);

    std::unique_ptr<lumo::test::ChildProcess> start(const std::vector<std::string>& args = {}) const;

    std::string log() const;
    // The lines the installers wrote, in order.
    std::vector<std::string> installers() const;
    std::string packageUrl(const std::string& name) const { return _server.url("/pkg/" + name); }

private:
    std::string script(const std::string& name, int exitCode) const;
    void sign(const std::filesystem::path& file, Signature signature) const;

    std::string _variant;
    std::filesystem::path _folder;
    lumo::test::HttpPeer _server;
};

Json::Value ParseJson(const std::string& text);
// The window's state by lwin dump; null when there is none to read.
Json::Value Dump(const std::string& target);
// The text of a control of a dump, found by name anywhere in the tree.
const Json::Value* FindControl(const Json::Value& dump, const std::string& name);
std::string Tip(const std::string& target);
// Runs lwin to its end; its exit code.
int Lwin(const std::vector<std::string>& args, std::string* output = nullptr);

}  // namespace revlo::test
