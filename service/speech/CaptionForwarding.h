#pragma once

#include <Poco/JSON/Object.h>

#include <memory>
#include <string>

#include "platform/window/Messages.h"
#include "service/events/EventArgs.h"

// The recognizer's forwarding thread and what posts to it. Worker threads
// (send tasks, engine clients, the connect step) post thread messages with a
// new RecognizerResultEventArgs; the thread handles them one at a time, in
// order: it raises EventHub::RecognizerResultEvent (results and codes), hands
// network states to the recognizer and tells the web-page client about
// engines and access tokens.
namespace CaptionForwarding {

inline constexpr platform::MessageId kTokenStarted = 4032;  // a stream started: the record holds its token
inline constexpr platform::MessageId kTokenEnded = 4033;    // that stream ended (no record)
inline constexpr platform::MessageId kResultCode = 5025;
inline constexpr platform::MessageId kResultText = 5026;
inline constexpr platform::MessageId kNetState = 5027;  // code 1 network lost, anything else back

// Starts the thread once (the recognizer's construction); returns when its
// queue takes messages. Its id is the target of every post below.
void StartThread();
platform::ThreadId ThreadId();

// Posts the message with the record; the thread owns the record once the
// post succeeded. A failed post frees it and sleeps 300 ms, so that a full
// queue can drain. True when posted.
bool Post(platform::MessageId id, std::unique_ptr<RecognizerResultEventArgs> record);
// The same to another thread (a streaming client's target).
bool PostTo(platform::ThreadId thread, platform::MessageId id, std::unique_ptr<RecognizerResultEventArgs> record);
// 5025 with a record holding the code; the post's result.
bool PostRecognizerCode(int code);
// 5027: network lost (code 1) or back (0).
bool PostNetState(int code);

// One notice {"data":data,"id":id,"req":req} to 127.0.0.1 on the port; a
// notice that cannot be sent is lost.
void SendUiNotice(const std::string& req, int id, const Poco::JSON::Object& data, int port);
// After each engine choice: 5027 (lost when kind is -1, else back), then
// "EngineType" {"type": kind} to the web-page client and to the service's own
// port.
void TellEngineResult(int kind);

}  // namespace CaptionForwarding
