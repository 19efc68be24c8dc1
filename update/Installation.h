#pragma once

#include <string>

#include "common/runtime/RunnableBase.h"
#include "update/RunState.h"

// The installation: each package of the map run as an installer, one after
// the other in version order, waited for; then the process ends.
class InstallUpdateRunnable : public RunnableBase {
public:
    explicit InstallUpdateRunnable(InstallMap packages) : _packages(std::move(packages)) {}
    void run() override;

private:
    InstallMap _packages;
};

// Starts a program: `show` 0 runs an installer silently ("/S"). A downloaded
// package (`downloaded`) runs only when its signature holds. The new
// process id, or 0 when it did not start.
int RunProgram(const std::string& path, int show, bool downloaded);

// kind 1: package `number` of the map starts; kind 3: all are done, which
// ends the process (`allInstalled` false keeps the install record).
void OnInstallProgress(int kind, int number, const std::string& version, bool allInstalled = true);
