#pragma once

class Recognizer;

// The process's recognizers: 1 the websocket recognizer (the one the service
// uses), any other type null. The single object is made at the first call,
// which comes from the main window's start-up before other threads use it.
class RecognizerFactory {
public:
    static Recognizer* Create(int type);
};
