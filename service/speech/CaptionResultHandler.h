#pragma once

#include <cstdint>
#include <functional>

class Recognizer;
class RecognizerResultEventArgs;

// What becomes of a recognizer result (the main window's handler of
// EventHub::RecognizerResultEvent, on the thread that raised it): a text is
// sent to the web-page client as "msc" {"absulateTime","result","time"}; the
// code 800004 is dropped; any other code goes to Recognizer::HandleError and
// is dropped when the recognizer takes care of it. A code the recognizer
// leaves is only logged: the client gets no empty caption.
class CaptionResultHandler {
public:
    // `recordTime`: the lesson's recorded milliseconds without pauses (or the
    // last one stored when no recording runs).
    CaptionResultHandler(Recognizer& recognizer, std::function<std::int64_t()> recordTime);

    void OnRecognizerResult(const void* sender, RecognizerResultEventArgs& args);

private:
    Recognizer& _recognizer;
    std::function<std::int64_t()> _recordTime;
};
