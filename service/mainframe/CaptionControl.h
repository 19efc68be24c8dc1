#pragma once

#include <string>

class Recognizer;
class SessionState;

// Starts and stops the service's caption recognizer for the web-page
// client, the recording start and the shutdown. Any thread.
class CaptionControl {
public:
    CaptionControl(Recognizer& recognizer, SessionState& session);
    CaptionControl(const CaptionControl&) = delete;
    CaptionControl& operator=(const CaptionControl&) = delete;

    // 3 when the recognizer runs already; otherwise its start's result,
    // offline when the lesson's captions are (translate type 1).
    int StartMsc(int language, std::string hotWordId, bool option);
    // 3 when it does not run; otherwise its stop's result.
    int StopMsc(bool option);

    Recognizer& GetRecognizer() { return _recognizer; }

private:
    Recognizer& _recognizer;
    SessionState& _session;
};
