#include "common/log/Log.h"
#include "upload/engine/UploadListReport.h"
#include "upload/engine/fileupload.h"

namespace {

constexpr int kListId = 1102;

Poco::JSON::Object ListStage(int stage) {
    Poco::JSON::Object data;
    data.set("nListStage", stage);
    return data;
}

}  // namespace

void fileupload::LoadUserTasks(std::string userId) {
    if (userId.empty()) {
        return;
    }
    Notify(UdpJsonMessage("preparelist", kListId, ListStage(-1)));
    _listRequest.Set(std::move(userId));
}

void fileupload::ListReportThread() {
    while (WaitRunning(100)) {
        const std::optional<std::string> userId = _listRequest.Take();
        if (!userId) {
            continue;
        }
        // Taking a request stops the running transfer: the list is reloaded.
        _control.SetListReloading(true);
        ReportUserList(*userId);
    }
}

void fileupload::ReportUserList(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_storeMutex);
    Log::Info(userId);
    std::vector<UploadTaskInfo> jobs;
    _store->get_records(jobs, userId);
    if (jobs.empty()) {
        Notify(UdpJsonMessage("preparelist", kListId, ListStage(0)));
        return;
    }
    std::vector<UploadListItem> items;
    for (const UploadTaskInfo& job : jobs) {
        items.push_back(ListItemOf(job, job.path));
    }
    const std::vector<Poco::JSON::Object> notices = SplitListNotices(userId, items);
    if (notices.size() > 1) {
        Log::Info("upload list of ", items.size(), " lessons sent in ", notices.size(), " datagrams");
    }
    for (const Poco::JSON::Object& data : notices) {
        Notify(UdpJsonMessage("inituploadlist", kListId, data));
    }
}
