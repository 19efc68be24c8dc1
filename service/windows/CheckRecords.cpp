#include "service/windows/CheckRecords.h"

const char* const CheckRecords::kWaitingTexts[kCheckCount] = {"登陆环境等待检测...", "接收盒硬件等待检测...",
                                                              "智慧麦克风硬件等待检测...", "网络环境等待检测...",
                                                              "转写环境等待检测..."};

void CheckRecords::Reset() {
    for (CheckRecord& record : _records) record.link.clear();
    for (int i = 0; i < kCheckCount; ++i) _records[static_cast<std::size_t>(i)].text = kWaitingTexts[i];
}
