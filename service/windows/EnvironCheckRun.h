#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "service/windows/CheckRecords.h"
#include "service/windows/EnvironCheckSettings.h"

class SpeedProbe;

// What a run of the environment check asks of its window and of the rest
// of the service. Called on the run's thread.
class CheckRunHost {
public:
    // The classroom devices as the main window last reported them; -1 is
    // "not reported".
    struct Devices {
        int releaseNumber = -1;
        int hardType = -1;
        int micPower = -1;
        int micState = -1;
        int micStateChanges = 0;
    };

    virtual ~CheckRunHost() = default;
    // Shows the row's record: message 1426 (update) or 1427 (insert) with
    // the index and state, waited for. False when the run was stopped
    // before the window took it.
    virtual bool SendRow(unsigned message, int index, CheckItemState state) = 0;
    // The row whose result completes the run.
    virtual void SetLastRow(int index) = 0;
    // The number of connected microphone receivers (message 1247).
    virtual int CountReceivers() = 0;
    virtual Devices GetDevices() = 0;
    virtual void ClearMicStateChanges() = 0;
    // The maker's classroom microphone is the default playback (1) or
    // recording (0) device.
    virtual bool IsMakerEndpointDefault(int direction) = 0;
};

// One run of the environment check, on a thread of its own: the login
// environment (the web site and the clock), the receiver box, the
// microphone, the upload speed and the transcription, one after the other,
// each reported row by row through the host. Every pause watches the stop
// flag, and a stopped run reports nothing more.
class EnvironCheckRun {
public:
    static constexpr unsigned kUpdateRowMessage = 1426;
    static constexpr unsigned kInsertRowMessage = 1427;

    EnvironCheckRun(EnvironCheckSettings settings, CheckRecords& records, CheckRunHost& host,
                    const std::atomic<bool>& stop);
    // Joins the speed test's thread.
    ~EnvironCheckRun();
    EnvironCheckRun(const EnvironCheckRun&) = delete;
    EnvironCheckRun& operator=(const EnvironCheckRun&) = delete;

    // The whole run; returns when it is through or stopped.
    void RunChecks();
    bool IsFinished() const { return _finished.load(); }

    // The texts and states of the grades, for the rules that pick them.
    struct Grade {
        CheckItemState state;
        std::string text;
    };
    // By the upload speed in KB/s (or a SpeedProbe result).
    static Grade GradeUploadSpeed(int speedKBps);
    // By the clock, the send time-outs' share and the score.
    static Grade GradeTranscription(bool clockOffsetTooLarge, int sendTimeouts, int framesSent, int score);

private:
    struct Stopped {};

    void CheckLoginEnvironment();
    void CheckReceiver();
    void CheckMicrophone();
    void CheckNetwork();
    void CheckTranscription();

    // Writes the record of the current row and shows it; `Insert` first
    // moves on to a new row under the current one.
    void Report(CheckItemState state, const std::string& text);
    void Report(CheckItemState state, const std::string& text, const std::string& link);
    void Insert(CheckItemState state, const std::string& text, const std::string& link = "");
    void Send(unsigned message, CheckItemState state);
    // The next check's row.
    void NextRow() { ++_index; }
    void Sleep(int designMs) const;
    long long MsSince(std::chrono::steady_clock::time_point start) const;

    const EnvironCheckSettings _settings;
    CheckRecords& _records;
    CheckRunHost& _host;
    const std::atomic<bool>& _stop;

    int _index = 0;
    bool _siteReachable = true;
    bool _clockOffsetTooLarge = false;
    std::chrono::steady_clock::time_point _runStart;
    std::chrono::steady_clock::time_point _speedStart;
    std::unique_ptr<SpeedProbe> _speed;
    std::atomic<bool> _finished{false};
};
