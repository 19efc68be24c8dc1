#pragma once

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>

#include "common/runtime/UdpJsonMessage.h"
#include "platform/Process.h"
#include "service/core/LocalNotice.h"

// Small helpers of the main window's code.

// '+' becomes a blank and "%" with two characters the byte they give
// (HexDigitValue); every other byte is copied. A '%' without two characters
// after it is copied as it is, with what follows.
std::string UrlDecode(const std::string& text);
// '0'-'9' 0-9, letters of either case 10-35; other characters 0.
std::uint8_t HexDigitValue(char c);

// A value of the version of a program ("FileVersion", "ProductVersion")
// into `value`; false, with `value` as it was, when the path or key is
// empty or the program's version has no such value.
bool GetFileVersionString(const std::string& key, const std::string& exePath, std::string& value);

// Writes the folder as the text value "Cache" under Software\lumoCache;
// failures are not reported (the folder is still used for this run).
void SetCacheDirInRegistry(const std::string& path);

// The first process (lowest id) that answers to the program name ("X.exe"
// names the program "X"); 0 if none.
platform::ProcessId FindProcessIdByName(const std::string& name);

// The command line of a program of the service's folder (its path quoted,
// so that a folder with blanks still names one program), with arguments.
std::string ProgramCommandLine(const wchar_t* program, const std::string& arguments);
// "--src=wyn" in the wyn product, else "--src=lumo": the programs the
// service starts learn which product started them.
std::string SourceFlag(bool wynMode);

// "clientcmd" (60009) to the web-page client: {"cmdtype", "from" when given},
// as the toolbar's own buttons ask it.
void SendClientCommand(const std::string& cmdtype, const std::string& from = {});
// The area picker of the classroom side ("Framix"), when it is open, is
// told to take the area being picked ("startrecord" by WM_COPYDATA, 10 ms);
// false when there is no picker. `taken` tells whether it answered.
bool ConfirmAreaInPicker(bool* taken = nullptr);
// Presses and releases the up (1) or down (0) arrow key on the X display
// (XTest); other directions do nothing.
void SimulateArrowKey(int direction);

// Posts WM_CLOSE to the window of that title when one exists.
void CloseWindowByTitle(const char* title);

// Calls into the API gateway and the message queue whose bridge is not
// there yet: one debug line each, nothing else.
void InvokeGatewayApi(const std::string& module, const std::string& api, const std::string& arguments, int timeout);
void GetPersistentTopicMsgs(const std::string& topic);

// The dispatcher's lines around one command (a few frequent commands stay
// out of the log): "接收命令:" N when it comes, "接收命令:" N "处理结束"
// when its branch is through.
void LogCommandReceived(int command);
void LogCommandEnd(int command);

// The "data" text of a request as a JSON object; the JSON library's
// exception when it is not one.
Poco::JSON::Object ParseCommandData(const std::string& text);

// Asks the guard (at GUARDPORT) to restart the service: "aimainrestart",
// the datagram of a second instance. Network errors are not reported.
void SendServiceRestartToGuard();

// False when the current course folder's file system has fewer whole
// gigabytes free than `megabytes` asks; true otherwise, also when the free
// space cannot be read (that failure is logged).
bool HasEnoughDiskSpace(long long megabytes);

// Milliseconds of the monotonic clock, in 64 bits (no wrap).
std::int64_t MonotonicMs();
// Milliseconds since 1970 of the wall clock.
std::int64_t EpochMs();

// printf-style formatting of one value into a string of the right size.
std::string FormatToString(const char* format, long long value);
std::string FormatDouble(double value);
