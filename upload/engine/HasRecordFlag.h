#pragma once

#include <string>

// The current user's SOFTWARE\lumoCache "hasrecord": "1" while the job store
// holds an unfinished job, else "0". The service reads it when it starts and
// then starts the upload tool for the pending uploads. The value is written
// only when it changes (and once at first), so an idle engine does not
// rewrite the registry every second; a write that fails is tried again at
// the next call.
class HasRecordFlag {
public:
    void Write(const std::string& text);

private:
    std::string _written;  // the value last written; empty before the first
};

// Sets "hasrecord" to the text; registry failures are silent.
bool WriteHasRecordFlag(const std::string& text);
