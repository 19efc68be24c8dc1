#pragma once

#include <string>

#include "common/runtime/RunnableBase.h"

struct TaskHolder;

// The update check, once per run, on a thread of its own: asks the update
// server and hands the answer to OnCheckAnswer.
class CheckUpdateRunnable : public RunnableBase {
public:
    explicit CheckUpdateRunnable(TaskHolder& holder) : _holder(holder) {}
    void run() override;

private:
    TaskHolder& _holder;
};

// "<ServerUrl>?ver=a.b.c.d&pro=<Name>&ismulti=<true|false>" of the settings.
std::string UpdateRequestAddress();
// The server's answer, or empty on any failure.
std::string RequestUpdateInfo();
// What the answer decides: nothing to do, installation from the install
// record, or the downloads.
void OnCheckAnswer(bool failed, const std::string& answer);
