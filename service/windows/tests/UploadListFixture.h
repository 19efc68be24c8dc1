#pragma once

// The upload list in this process under a private X server: its program
// folder with the skin, a main window that records the overall progress
// (1235), the upload tool's and the web-page client's sockets, and the
// course web service.
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "service/windows/TransListUIWnd.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace lumo::test {

// The main window as the list meets it.
class ProgressOwner : public platform::Window {
public:
    ProgressOwner() { create("Velmaro", "Lumora"); }
    ~ProgressOwner() override {
        if (exists()) destroy();
    }

    std::vector<std::pair<platform::WParam, platform::LParam>> progress;  // 1235, in order

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id == TransListUIWnd::kOverallProgress) progress.emplace_back(wParam, lParam);
        return Window::handleMessage(id, wParam, lParam);
    }
};

class UploadListFixture {
public:
    UploadListFixture() {
        std::filesystem::copy(SourceDir() / "skin", program.file("skin"), std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
        program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + web.url("/api/") +
                                          R"("},"UI_CONFIG":{"getQrcodeWeikeUrl":"http://course.test/w?id="}})");
        UploadToolPort = uploadTool.port();
        WebClientPort = webClient.port();
        list.CreateWnd(owner.handle(), 96);
        list.SetUserId("u1");
    }
    ~UploadListFixture() {
        list.DestroyWnd();
        platform::ui::SkinFiles::setInstanceFolder({});
        UploadToolPort = 56500;
        WebClientPort = 55885;
    }

    static UploadTaskInfo Task(const std::string& path, int taskState = 1) {
        UploadTaskInfo task;
        task.userId = "u1";
        task.lessonPath = path;
        task.lessonId = "id-" + path;
        task.lessonName = "lesson " + path;
        task.textUploaded = 1;
        task.audioUploaded = 1;
        task.currentVideoChunk = 4;
        task.chunkCount = 10;
        task.textSize = 1000;
        task.audioSize = 1000;
        task.videoSize = 1000;
        task.taskState = taskState;
        task.uploadedBytes = 1000;
        task.totalBytes = 3000;
        return task;
    }

    template <class Record>
    void Post(platform::MessageId id, Record record) {
        auto payload = std::make_unique<Record>(std::move(record));
        platform::Window::postPayload(list.handle(), id, payload);
        Drain();
    }
    void Add(const UploadTaskInfo& task) { Post(TransListUIWnd::kAddTask, task); }

    Json::Value Dump() const { return ParseDump(list.dumpState()); }
    std::vector<Json::Value> Rows() const { return ChildrenOf(Dump(), "uploadlist"); }
    static const Json::Value& Child(const Json::Value& row, int index) {
        return row["children"][static_cast<Json::ArrayIndex>(index)];
    }

    // The next datagram of a peer, parsed; a null value when none came.
    static Json::Value Next(LoopbackSocket& peer, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
        Json::Value message;
        if (const auto text = peer.next(limit)) Json::Reader().parse(*text, message);
        return message;
    }

    XvfbDisplay display{1920, 1080};
    ProgramFolder program;
    LoopbackSocket uploadTool;
    LoopbackSocket webClient;
    HttpPeer web;
    ProgressOwner owner;
    TransListUIWnd& list = TransListUIWnd::GetInstance();
};

}  // namespace lumo::test
