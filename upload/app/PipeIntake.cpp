#include "upload/app/PipeIntake.h"

#include <cstring>
#include <iostream>

#include "common/app/LessonFolder.h"

PipeIntake::PipeIntake(LessonIntake& intake) : _intake(intake), _server(lumo::app::kUploadPipeName) {}

void PipeIntake::Run() {
    while (std::optional<std::string> message = _server.receive()) {
        // A writer may end the path with a zero byte; nothing after it counts.
        const std::string path(message->c_str(), std::strlen(message->c_str()));
        if (path.empty()) {
            continue;
        }
        _intake.AddTask(path);
        std::cout << "recv str:" << path << std::endl;
    }
}

void PipeIntake::Stop() { _server.stop(); }
