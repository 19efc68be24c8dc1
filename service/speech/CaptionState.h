#pragma once

#include <atomic>

// The recognizer's process-wide state, shared by its threads (the command
// thread, the capture thread, the send tasks and the forwarding thread):
// each value is written whole by one thread and read by the others.
namespace CaptionState {

// The engine in use: -1 none, 0 local streaming engine, 1 cloud websocket,
// 2 center engine.
extern std::atomic<int> engineKind;
// How audio is sent and the connection closed (the last SetEngineType).
extern std::atomic<int> sendEngineType;
// OnRecognizerAudio drops audio while it is clear.
extern std::atomic<bool> audioAccepted;
// An offline MP3 file is open: audio goes there instead of the engine.
extern std::atomic<bool> offlineRecording;
// Set when a recording starts; network-lost notices lead to offline files
// only while it is set.
extern std::atomic<bool> offlineAllowed;
// The streaming client has posted its access token.
extern std::atomic<bool> tokenReady;
// The local engine has once taken audio in this run.
extern std::atomic<bool> localStream;
// The connect step tried the local engine since the last pause or full stop.
extern std::atomic<bool> localEngineTried;

}  // namespace CaptionState
