#include "common/log/LogStreamWrite.h"

#include <iostream>

#include "common/log/LogModule.h"
#include "common/log/LogText.h"

void log_stream_write(int level, std::string text) {
    const LogInstanceUse use;
    Log_Impl_T* logger = use.get();
    if (logger == nullptr) {
        return;
    }
    switch (level) {
        case LOG_LEVEL_ERR:
            logger->log_error("%s", text.c_str());
            logger->flush();
            break;
        case LOG_LEVEL_WAN:
            logger->log_warn("%s", text.c_str());
            logger->flush();
            break;
        case LOG_LEVEL_INF:
            logger->log_info("%s", text.c_str());
            logger->flush();
            break;
        case LOG_LEVEL_VBS:
            logger->log_verbose("%s", text.c_str());
            break;
        case LOG_LEVEL_DBG:
            logger->log_debug("%s", text.c_str());
            break;
        default:
            break;
    }
}

void log_stream_write_w(int level, std::wstring text) {
    if (const LogInstanceUse use; Log_Impl_T* logger = use.get()) {
        switch (level) {
            case LOG_LEVEL_ERR:
                logger->log_error_w(L"%ls", text.c_str());
                logger->flush();
                break;
            case LOG_LEVEL_WAN:
                logger->log_warn_w(L"%ls", text.c_str());
                logger->flush();
                break;
            case LOG_LEVEL_INF:
                logger->log_info_w(L"%ls", text.c_str());
                logger->flush();
                break;
            case LOG_LEVEL_VBS:
                logger->log_verbose_w(L"%ls", text.c_str());
                break;
            case LOG_LEVEL_DBG:
                logger->log_debug_w(L"%ls", text.c_str());
                break;
            default:
                break;
        }
    }
    // Standard output stays a byte stream: wide text goes out as UTF-8.
    std::cout << to_narrow(text.c_str());
}
