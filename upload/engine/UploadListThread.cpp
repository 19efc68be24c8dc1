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
    std::lock_guard<std::mutex> lock(_listRequestMutex);
    if (!_listRequests.empty()) {
        _listRequests.pop_front();
    }
    _listRequests.push_back(std::move(userId));
}

void fileupload::ListReportThread() {
    while (WaitRunning(100)) {
        std::string userId;
        {
            std::lock_guard<std::mutex> lock(_listRequestMutex);
            if (_listRequests.empty()) {
                continue;
            }
            // Taking a request stops the running transfer: the list is reloaded.
            _listReloading = true;
            userId = std::move(_listRequests.front());
            _listRequests.pop_front();
        }
        ReportUserList(userId);
    }
}

void fileupload::ReportUserList(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_storeMutex);
    WriteLogLine(8, userId);
    std::vector<UploadTaskInfo> jobs;
    _store->get_records(jobs, userId);
    if (jobs.empty()) {
        Notify(UdpJsonMessage("preparelist", kListId, ListStage(0)));
        return;
    }
    std::vector<UploadListItem> items;
    std::int64_t uploaded = 0;
    std::int64_t total = 0;
    for (const UploadTaskInfo& job : jobs) {
        items.push_back(ListItemOf(job, job.path));
        uploaded += items.back().uploadSize;
        total += items.back().totalSize;
    }
    _listUploadedSize = static_cast<int>(uploaded);
    _listTotalSize = static_cast<int>(total);
    const std::vector<Poco::JSON::Object> notices = SplitListNotices(userId, items);
    if (notices.size() > 1) {
        WriteLogLine(8, "upload list of " + std::to_string(items.size()) + " lessons sent in " +
                            std::to_string(notices.size()) + " datagrams");
    }
    for (const Poco::JSON::Object& data : notices) {
        Notify(UdpJsonMessage("inituploadlist", kListId, data));
    }
}
