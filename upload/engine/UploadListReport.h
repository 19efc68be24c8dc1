#pragma once

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "upload/store/UploadTaskInfo.h"

// One lesson of a user's upload list as the service shows it. Sizes are KiB.
struct UploadListItem {
    std::string weikeid;
    std::string weikePath;  // UTF-8
    std::string weikeName;  // UTF-8
    int istextU = 0;
    int isaudioU = 0;
    int curvideo = -1;  // the last video chunk sent, -1 when none
    int totalChunks = 0;
    std::int64_t textS = 0;
    std::int64_t audioS = 0;
    std::int64_t videoS = 0;
    int TaskState = 1;
    // Sent so far (each sent video chunk counts as a whole 10 MiB chunk) and in all.
    std::int64_t uploadSize = 0;
    std::int64_t totalSize = 0;
};

// The list item of the job, with the folder path as the service knows it.
UploadListItem ListItemOf(const UploadTaskInfo& job, const std::string& weikePath);

// The data of one "inituploadlist" notice: "userid", "taskinfo" and the
// sums "nUploadSize" and "nTotalSize" of its items.
Poco::JSON::Object ListNotice(const std::string& userId, const std::vector<UploadListItem>& items);

// The largest datagram the service takes in.
inline constexpr std::size_t kMaxDatagramBytes = 51199;

// The items as "inituploadlist" notices of at most `maxBytes` each as
// datagrams (id 1102), in order; an item too large on its own goes alone.
std::vector<Poco::JSON::Object> SplitListNotices(const std::string& userId, const std::vector<UploadListItem>& items,
                                                 std::size_t maxBytes = kMaxDatagramBytes);

class ServiceSender;

// Asks the service for the logged-in user: "getuserid" with an empty data
// object. The answer, "userid", comes through the UDP channel.
void SendGetUserId(ServiceSender& send);
