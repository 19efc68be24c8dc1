#pragma once

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/MultipartReader.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace lumo::test {

// The web service and the file service on one HTTP peer, the web-page
// client as a UDP socket, the program's folder with its configuration.
class TaskFixture {
public:
    TaskFixture() {
        program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + peer.url("/api/") +
                                          R"(","UploadVideoAddress":")" + peer.url("/fsv/files/") + R"("}})");
        WebClientPort = client.port();
        peer.route("/api/getToken.action", Json(200, R"({"appKey":"k+1","expires":"99","token":"t/2="})"));
    }

    static HttpPeer::Handler Json(int status, std::string body) {
        return [status, body](HttpPeer::Request& request, HttpPeer::Response& response, PeerRequest& record, int) {
            Poco::StreamCopier::copyToString(request.stream(), record.body);
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
        };
    }

    // The picker of that title once it is open, or 0.
    static platform::WindowHandle WaitForPicker(const std::string& title) {
        platform::WindowHandle picker = 0;
        WaitUntil([&] { return (picker = platform::Window::findByTitle(title)) != 0; }, std::chrono::seconds(10));
        return picker;
    }

    static void Choose(const std::string& title, const std::string& path) {
        const platform::WindowHandle picker = WaitForPicker(title);
        ASSERT_NE(picker, 0u) << title;
        platform::Window::sendCopyData(picker, 0, 0, path);
    }

    std::filesystem::path WriteFile(const std::string& name, std::size_t size) const {
        const std::filesystem::path path = TestRoot() / name;
        std::ofstream out(path, std::ios::binary);
        out << std::string(size, 'd');
        return path;
    }

    // The next notice of the client, parsed, with its "req" checked.
    Poco::JSON::Object Notice(const std::string& req, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto text = client.next(limit);
        EXPECT_TRUE(text.has_value()) << "no " << req;
        if (!text) return Poco::JSON::Object();
        Poco::JSON::Parser parser;
        const auto message = parser.parse(*text).extract<Poco::JSON::Object::Ptr>();
        EXPECT_EQ(message->getValue<std::string>("req"), req) << *text;
        EXPECT_EQ(message->getValue<int>("id"), 60001);
        return *message->getObject("data");
    }

    // The parts of a multipart body in order: name and content.
    static std::vector<std::pair<std::string, std::string>> Parts(const PeerRequest& request) {
        std::vector<std::pair<std::string, std::string>> parts;
        std::string type = request.headers.get("Content-Type", "");
        const std::string boundary = type.substr(type.find("boundary=") + 9);
        std::istringstream body(request.body);
        Poco::Net::MultipartReader reader(body, boundary);
        while (reader.hasNextPart()) {
            Poco::Net::MessageHeader header;
            reader.nextPart(header);
            std::string disposition;
            Poco::Net::NameValueCollection params;
            Poco::Net::MessageHeader::splitParameters(header.get("Content-Disposition", ""), disposition, params);
            std::string content;
            Poco::StreamCopier::copyToString(reader.stream(), content);
            parts.emplace_back(params.get("name", ""), content);
        }
        return parts;
    }

    ProgramFolder program;
    HttpPeer peer;
    LoopbackSocket client;
};

}  // namespace lumo::test
