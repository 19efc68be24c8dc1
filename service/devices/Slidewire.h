#pragma once

#include <cstddef>
#include <cstdint>

// The slide-show control: the functions through which the service follows
// the teacher's presentation. The presentation application is reached on a
// Unix socket (LUMO_SLIDESHOW_SOCKET, else "slideshow.sock" in the user's
// runtime folder) in lines:
//     <- "slide INDEX ANIME SHOW NAME"  a slide on show (SHOW 1) or a state
//                                       without one (SHOW 0); NAME the
//                                       presentation's full name
//     <- "none"                         no presentation
//     -> "current"                      asks for the current state
//     -> "save INDEX ANIME MODE PATH"   asks for the slide's picture at PATH
//                                       (mode 2 a reduced picture)
//     <- "saved PATH" | "failed PATH"   its answer
// The control connects on its own thread and again whenever the
// application goes and comes back; each state reaches the listener on
// that thread.

// The message record handed to the listener.
inline constexpr std::size_t kSlideMessageSize = 276;
// Offsets in it: the presentation's full name (zero-terminated), the
// pointer to the slide record, and the byte that is non-zero when a slide
// is on show whose picture can be saved.
inline constexpr std::size_t kSlideMessageNameOffset = 0;
inline constexpr std::size_t kSlideMessageSlideOffset = 260;
inline constexpr std::size_t kSlideMessageOnShowOffset = 272;

// The slide record the message points to: the slide index, then a word the
// service does not read, then the animation step.
struct SlideRecord {
    std::int32_t index = 0;
    std::int32_t reserved = 0;
    std::int32_t anime = 0;
};

// Receives the message record (kSlideMessageSize bytes), valid during the call.
using SlideMessageListener = void (*)(const unsigned char* message);

// Starts the control; true when it runs.
bool PptControlInit();
void RegisterMessageListener(SlideMessageListener listener);
// The listener hears the current state soon after (once the application
// is reached, when it is not yet).
void CurrentPptInfo();
// Has the slide's picture written to `path` (UTF-8); waits for the
// application's answer, at most kSlideSaveTimeoutMs.
void PptControlSavePng(const void* slide, const char* path, int mode);
inline constexpr int kSlideSaveTimeoutMs = 5000;
// Stops the control: no more reports.
void PptControlUnInit();
// The presentation's full name into a 255-byte buffer (zero-terminated,
// never a character cut in half).
void PptControlGetFullName(char* buffer);
inline constexpr std::size_t kSlideFullNameSize = 255;
