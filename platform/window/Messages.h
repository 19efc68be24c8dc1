#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// Pointer-sized message parameters and result, as window procedures take them.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using MessageId = std::uint32_t;
using TimerId = std::uintptr_t;

// A window handle names one window across all processes of the user: the
// owner's process id in the high half, a per-process number in the low half.
// 0 is no window.
using WindowHandle = std::uint64_t;

// Kernel thread id (gettid); the target of thread messages.
using ThreadId = pid_t;

// Message numbers that the programs use by name, with Windows' values (the
// programs' peers know them by number); private messages are plain numbers
// chosen by each window.
inline constexpr MessageId WM_NULL = 0x0000;
inline constexpr MessageId WM_CREATE = 0x0001;
inline constexpr MessageId WM_DESTROY = 0x0002;
inline constexpr MessageId WM_MOVE = 0x0003;
inline constexpr MessageId WM_SIZE = 0x0005;
inline constexpr MessageId WM_SETFOCUS = 0x0007;
inline constexpr MessageId WM_KILLFOCUS = 0x0008;
inline constexpr MessageId WM_PAINT = 0x000F;
inline constexpr MessageId WM_SETTEXT = 0x000C;
inline constexpr MessageId WM_CLOSE = 0x0010;              // 16
inline constexpr MessageId WM_QUERYENDSESSION = 0x0011;    // 17
inline constexpr MessageId WM_QUIT = 0x0012;               // 18
inline constexpr MessageId WM_ENDSESSION = 0x0016;         // 22
inline constexpr MessageId WM_SHOWWINDOW = 0x0018;         // 24
inline constexpr MessageId WM_WINDOWPOSCHANGING = 0x0046;  // 70
inline constexpr MessageId WM_WINDOWPOSCHANGED = 0x0047;   // 71
inline constexpr MessageId WM_COPYDATA = 0x004A;           // 74
inline constexpr MessageId WM_NCDESTROY = 0x0082;
inline constexpr MessageId WM_NCCALCSIZE = 0x0083;
inline constexpr MessageId WM_NCHITTEST = 0x0084;
inline constexpr MessageId WM_NCPAINT = 0x0085;
inline constexpr MessageId WM_NCACTIVATE = 0x0086;
inline constexpr MessageId WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr MessageId WM_KEYDOWN = 0x0100;
inline constexpr MessageId WM_KEYUP = 0x0101;
// wParam: one Unicode code point typed (not UTF-16 halves).
inline constexpr MessageId WM_CHAR = 0x0102;
inline constexpr MessageId WM_COMMAND = 0x0111;  // 273
inline constexpr MessageId WM_SYSCOMMAND = 0x0112;
inline constexpr MessageId WM_TIMER = 0x0113;        // 275
inline constexpr MessageId WM_MOUSEMOVE = 0x0200;    // 512
inline constexpr MessageId WM_LBUTTONDOWN = 0x0201;  // 513
inline constexpr MessageId WM_LBUTTONUP = 0x0202;    // 514
inline constexpr MessageId WM_LBUTTONDBLCLK = 0x0203;
inline constexpr MessageId WM_RBUTTONDOWN = 0x0204;
inline constexpr MessageId WM_RBUTTONUP = 0x0205;  // 517
inline constexpr MessageId WM_RBUTTONDBLCLK = 0x0206;
inline constexpr MessageId WM_MOUSEWHEEL = 0x020A;
inline constexpr MessageId WM_POWERBROADCAST = 0x0218;  // 536
inline constexpr MessageId WM_DEVICECHANGE = 0x0219;    // 537
inline constexpr MessageId WM_MOUSEHOVER = 0x02A1;      // 673
inline constexpr MessageId WM_MOUSELEAVE = 0x02A3;      // 675
inline constexpr MessageId WM_DPICHANGED = 0x02E0;      // 736
inline constexpr MessageId WM_HOTKEY = 0x0312;          // 786
inline constexpr MessageId WM_USER = 0x0400;            // 1024
inline constexpr MessageId WM_APP = 0x8000;

// WM_SYSCOMMAND codes.
inline constexpr WParam SC_MINIMIZE = 0xF020;
inline constexpr WParam SC_CLOSE = 0xF060;

// The keys and buttons held, in wParam of the mouse messages.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;
// One notch of the wheel, in the high word of WM_MOUSEWHEEL's wParam.
inline constexpr int WHEEL_DELTA = 120;

// Mouse positions travel in lParam as on Windows: x in the low 16 bits,
// y in the next 16, both signed.
constexpr LParam MakePointParam(int x, int y) {
    return static_cast<LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                               static_cast<std::uint16_t>(x));
}
constexpr int PointParamX(LParam l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int PointParamY(LParam l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

// The block that WM_COPYDATA carries in lParam: an id and bytes. The
// receiver reads it during the handler only; the bytes are the sender's
// (in this process) or a copy made for the call (from another process).
struct CopyData {
    WParam id = 0;
    const void* data = nullptr;
    std::size_t size = 0;

    // The bytes up to the first zero byte, as the receivers read a text.
    std::string_view text() const;
};

// Where a message came from: what its wParam may be trusted to point at.
enum class MessageOrigin {
    Posted,        // posted in this process (a pointer only with a payload)
    Sent,          // sent from this process: wParam may point at the sender's data
    OtherProcess,  // plain numbers only
};

// One message as a loop takes it from a queue.
struct Message {
    WindowHandle window = 0;  // 0 for a thread message
    MessageId id = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
    // Data the poster handed over with the message (see MessageQueue::
    // postPayloadToThread and Window::postPayload); wParam points at it.
    // It lives until the message has been handled.
    std::shared_ptr<void> payload;
    MessageOrigin origin = MessageOrigin::Posted;
};

// How a sent message ended. A message sent to a window that is gone (or
// was never there) answers NoWindow with the result 0, as on Windows.
enum class SendStatus { Ok, NoWindow, TimedOut, Failed };

struct SendResult {
    SendStatus status = SendStatus::NoWindow;
    LResult result = 0;

    bool ok() const { return status == SendStatus::Ok; }
};

// Sends across processes wait at most this long unless the caller gives a
// time-out: a hung peer must not hang the sender.
inline constexpr int kCrossProcessSendTimeoutMs = 10000;
inline constexpr int kWaitForever = -1;

// The typed view of a payload that a message handed over in wParam.
template <class T>
T* PayloadOf(WParam wParam) {
    return reinterpret_cast<T*>(wParam);
}

}  // namespace platform
