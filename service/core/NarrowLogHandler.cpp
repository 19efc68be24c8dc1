#include "service/core/NarrowLogHandler.h"

#include <iostream>

#include "common/log/LogStreamWrite.h"

void NarrowLogHandler(int level, std::string text) {
    // Once the module logger is closed (late in shutdown) the text is only echoed.
    log_stream_write(level, text);
    std::cout << text;
}
