#include "common/app/NarrowLogHandler.h"

#include <iostream>

#include "common/log/LogStreamWrite.h"

namespace lumo::app {

void NarrowLogHandler(int level, std::string text) {
    // Once the module logger is closed (late in shutdown) the text is only echoed.
    log_stream_write(level, text);
    std::cout << text;
}

}  // namespace lumo::app
