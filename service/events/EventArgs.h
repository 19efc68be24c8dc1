#pragma once

#include <Poco/EventArgs.h>

#include <array>
#include <cstdint>
#include <string>

// The argument types of the event hub's events (besides UDPEventArgs, the
// local UDP channel's own): plain values handed to the handlers by reference.

// A recognition result, or an empty result with the engine's error code.
// The flag is the websocket recognizer's own; nobody else sets or reads it.
class RecognizerResultEventArgs {
public:
    RecognizerResultEventArgs(std::string result, int errorCode) : _result(std::move(result)), _errorCode(errorCode) {}
    RecognizerResultEventArgs(std::string result, bool flag, int errorCode)
        : _result(std::move(result)), _flag(flag), _errorCode(errorCode) {}
    std::string GetResult() const { return _result; }
    bool GetFlag() const { return _flag; }
    int GetErrorCode() const { return _errorCode; }

private:
    std::string _result;
    bool _flag = false;
    int _errorCode;
};

// The event exists but nothing raises it.
class HandlerMessageEventArgs {};

// A notice of the presentation control and the slide image saved with it.
class PptEventArgs {
public:
    static constexpr std::size_t kNoticeSize = 276;
    using Notice = std::array<std::uint8_t, kNoticeSize>;

    PptEventArgs(const Notice& notice, std::string imagePath) : _notice(notice), _imagePath(std::move(imagePath)) {}
    Notice GetNotice() const { return _notice; }
    std::string GetImagePath() const { return _imagePath; }

private:
    Notice _notice;
    std::string _imagePath;
};

// The update check's answer; both flags false when the query failed.
class UpdateEventArgs {
public:
    UpdateEventArgs(bool hasUpdate, bool enforce, int requester)
        : _hasUpdate(hasUpdate), _enforce(enforce), _requester(requester) {}
    bool HasUpdate() const { return _hasUpdate; }
    bool Enforce() const { return _enforce; }
    // 0 the start-up check, 1 a check the web-page client asked for.
    int GetRequester() const { return _requester; }

private:
    bool _hasUpdate;
    bool _enforce;
    int _requester;
};

// The record timer ran out; the sender is the timer.
class MRecordTimerEventArgs : public Poco::EventArgs {};

// One input report of the USB microphone (1 to 30 bytes, never 4).
class UsbHidArgs {
public:
    using Report = std::array<std::uint8_t, 256>;

    UsbHidArgs(const Report& data, int length) : _data(data), _length(length) {}
    const Report& GetData() const { return _data; }
    int GetLength() const { return _length; }

private:
    Report _data;
    int _length;
};

// Progress of the firmware package download, in bytes.
class ReleaseUpdateEventArgs {
public:
    ReleaseUpdateEventArgs(int total, int done) : _total(total), _done(done) {}
    int GetTotal() const { return _total; }
    int GetDone() const { return _done; }

private:
    int _total;
    int _done;
};

// The upload state shown by the toolbar: 0 or -100.
class UploadFloatEventArgs {
public:
    UploadFloatEventArgs(std::string userId, int value) : _userId(std::move(userId)), _value(value) {}
    std::string GetUserId() const { return _userId; }
    int GetValue() const { return _value; }

private:
    std::string _userId;
    int _value;
};

// A device's connection changed: kind 0 the USB microphone, 1 the receiver
// box or smart pen.
class MicConnectArgs {
public:
    MicConnectArgs(bool connected, int kind) : _connected(connected), _kind(kind) {}
    bool IsConnected() const { return _connected; }
    int GetKind() const { return _kind; }

private:
    bool _connected;
    int _kind;
};
