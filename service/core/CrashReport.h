#pragma once

#include "platform/window/Messages.h"

// The service's crash handler: a crash of any thread writes the report
// "log/YYYYMMDD_hhmmss.dmp" in the program's folder; then, from a forked
// child of the crashed process that is ended after 10 s, the recorder host
// (window "Scrivo") is told to stop ({"command":3}, from `context`) and
// closed, and the crash uploader "./Faultpost.exe" is started with the
// current course's "vad" folder.
//
// With `install` false no handler is installed; the context is kept in any
// case.
void InstallCrashHandler(platform::WindowHandle context, bool install);

// The after-crash steps, as the forked child runs them.
void RunAfterCrashSteps();
