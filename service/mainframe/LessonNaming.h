#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"

class MqBusiness;
class RecordingPeer;
class RenameUIWnd;

// The naming of a lesson after its recording: the dialog (RenameUIWnd),
// made hidden by InitApp, shown by a stop that asks for a name, and its
// answer (message 3027 to the main window): the name goes into the
// lesson's "info.json" and the lesson to the upload tool, or the lesson
// stays where it is when the teacher declines; the gateway's pending
// "record" start is answered either way; the web-page client may record
// again ("record_enable").
//
// The dialog and the answer run on the UI thread; AskForName, Shake and
// the flag on any thread.
class LessonNaming {
public:
    LessonNaming(RecordingPeer& peer, MqBusiness& mq, std::function<void(int)> clientCommand);
    ~LessonNaming();
    LessonNaming(const LessonNaming&) = delete;
    LessonNaming& operator=(const LessonNaming&) = delete;

    void Create(platform::WindowHandle owner, int dpi);
    void Close();

    // The stop's question: true when the dialog was shown (the lesson
    // waits for its name), false when there is no dialog.
    bool AskForName(const std::string& proposedName);
    // No lesson waits for its name.
    bool NamingClosed() const { return _namingClosed; }
    // The dialog to the front, shaking ("renameshake", a start while a
    // lesson waits for its name).
    void Shake() const;
    bool OnRenameShake(const UDPEventArgs& args);
    // CloseChildWindows: a dialog that waits or shows is closed.
    void CloseForLogOut() const;

    // Message 3027: the name (empty: declined) and whether the course list
    // opens afterwards.
    void OnNamed(std::string name, int open);

private:
    void AnswerGateway(bool saved, const std::string& name);

    RecordingPeer& _peer;
    MqBusiness& _mq;
    const std::function<void(int)> _clientCommand;
    std::unique_ptr<RenameUIWnd> _dialog;
    std::atomic<platform::WindowHandle> _dialogHandle{0};
    std::atomic<bool> _namingClosed{true};
};
