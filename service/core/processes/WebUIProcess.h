#pragma once

#include <atomic>
#include <string>

#include "platform/Process.h"

// The local web-page client "duzori.exe", which shows the teacher's pages:
// what the service knows of its process, and its command line
//
//     <program> <resources> "<service port> <show 0|1> <service pid> <modle>" "--disable-gpu"  "<service folder>"
//
// One process-wide object; it has no lock (the keep-alive thread starts the
// client, the UI or dispatcher thread stops it): only the process id, which
// the dispatcher stores while the heartbeat reads it, is atomic.
class WebUIProcess {
public:
    static WebUIProcess& Instance();

    WebUIProcess();
    ~WebUIProcess();
    WebUIProcess(const WebUIProcess&) = delete;
    WebUIProcess& operator=(const WebUIProcess&) = delete;

    // Program path: the service's folder joined with "ElectronBinPath".
    void LoadProgramPath();

    // Starts the client; a non-empty `programPath` replaces the configured
    // program for this and later starts and takes the resources from the
    // service's "ui/resources/app". The client is told the service's own
    // port, `servicePort`.
    void Start(bool show, std::wstring programPath, int servicePort);
    // Ends the known process and then every copy of the client.
    void Stop();

    void SetStarted(int started) { _started = started; }
    platform::ProcessId GetProcessId() const { return _processId; }
    void SetProcessId(platform::ProcessId pid) { _processId = pid; }

    const std::string& GetProgramPath() const { return _programPath; }
    // The command line that Start runs; empty when it would exceed 511 bytes.
    std::string BuildCommandLine(bool show, const std::string& resources, int servicePort) const;

private:
    std::string _programPath;
    int _started = 0;
    std::atomic<platform::ProcessId> _processId{0};
    platform::ProcessId _handle = 0;
};
