#include "broadcast/CommandPipe.h"

#include <exception>

#include "broadcast/PipeCommand.h"
#include "common/log/LogFront.h"
#include "platform/PipeServer.h"

void ServeCommandPipe(platform::PipeServer& pipe, CourseRecord& record) {
    while (const std::optional<std::string> message = pipe.receive(-1)) {
        const std::string_view bytes = *message;
        std::size_t at = 0;
        do {
            std::string_view command = bytes.substr(at, kMaxPipeCommandBytes);
            at += command.size();
            command = command.substr(0, command.find('\0'));
            Log::Info(command);
            try {
                RunPipeCommand(command, record);
            } catch (const std::exception& e) {
                Log::Error("read pipe error! ", e.what());
            }
        } while (at < bytes.size());
    }
}
