#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "service/speech/CaptionResultHandler.h"

class CaptionControl;
class RecordStart;
class RecognizerResultEventArgs;
class SessionState;
class Toolbars;

// The web-page client's caption commands (UDP receive thread): start, stop
// and restart of the captions with their settings, the translation type,
// the caption window, and the network states that bracket offline audio.
// Also the recognizer's results on their way to the client (the thread
// that raised them) and the engine range of the configuration (InitApp).
class CaptionCommands {
public:
    struct Hooks {
        // Recorded milliseconds of the running recording (0 when none runs).
        std::function<std::int64_t()> recordTime;
        // The persistent messages of a message-queue topic are fetched.
        std::function<void(const std::string& topic)> fetchPersistentTopic;
        // The teacher is reminded that the network went (1263 with 3).
        std::function<void()> netReminder;
    };

    CaptionCommands(SessionState& session, CaptionControl& captions, RecordStart& recordStart, Toolbars& toolbars,
                    Hooks hooks);
    CaptionCommands(const CaptionCommands&) = delete;
    CaptionCommands& operator=(const CaptionCommands&) = delete;

    bool OnStartMsc(const UDPEventArgs& args);       // "startmsc"
    bool OnStopMsc(const UDPEventArgs& args);        // "stopmsc"
    bool OnRestartMsc(const UDPEventArgs& args);     // "restartmsc"
    bool OnOffLine(const UDPEventArgs& args);        // "offLine"
    bool OnOnLine(const UDPEventArgs& args);         // "onLine"
    bool OnTranslateType(const UDPEventArgs& args);  // "translateType"
    bool OnShowCaption(const UDPEventArgs& args);    // "showCaption"

    void OnRecognizerResult(const void* sender, RecognizerResultEventArgs& args);

    // "MuEngineEnable" 1: the integers of "EngineRange" (separated by ",")
    // become the recognizer's engine preference list; otherwise it is empty.
    void ApplyEngineRange();

    // VELMARO_CONFIG "CaptionAudioSink": a file that takes the captions'
    // audio frames as their engine, so that they run without a speech
    // service (an empty value: no such engine).
    void ApplyAudioSink();

private:
    SessionState& _session;
    CaptionControl& _captions;
    RecordStart& _recordStart;
    Toolbars& _toolbars;
    Hooks _hooks;
    CaptionResultHandler _results;
};
