#pragma once

// Values that the start-up writes once, before any reader runs, and that
// the main window, its windows and the dispatcher read without a lock.

// The primary monitor's DPI at start-up (96 until read): platform::DisplayDpi.
extern int SystemDpi;