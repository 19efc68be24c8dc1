#pragma once

#include <memory>
#include <string>

#include "platform/PipeServer.h"
#include "upload/engine/LessonIntake.h"

// The upload pipe "\\.\pipe\Sendrel.pipe": each writer connects, writes the
// path of one lesson folder (a zero byte may end it) and closes. The whole
// connection is one path, however long, and writers that come at once are
// served one after another, so no path is lost or cut.
class PipeIntake {
public:
    // Throws std::system_error when the pipe cannot be created (another
    // process serves it).
    explicit PipeIntake(LessonIntake& intake);

    // Hands every path to the intake until Stop; empty messages are skipped.
    void Run();
    // Ends Run from any thread.
    void Stop();

private:
    LessonIntake& _intake;
    platform::PipeServer _server;
};
