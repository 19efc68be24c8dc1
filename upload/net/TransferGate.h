#pragma once

#include <string>

// What the HTTP side asks of the engine while a lesson's transfer runs:
// whether it may go on, and where its progress goes. The engine decides;
// the transfers only ask.
class TransferGate {
public:
    virtual ~TransferGate() = default;
    // Whether a transfer may go on, waiting up to the time for it.
    virtual bool GatesOpen(int waitMs) = 0;
    // A transfer of the lesson starts: true when its progress is reported.
    virtual bool TrackStarted(const std::string& path) = 0;
    // A transfer's progress: 0 go on, 1 abort.
    virtual int OnTransferProgress(const std::string& path, double sent, double total) = 0;
};
