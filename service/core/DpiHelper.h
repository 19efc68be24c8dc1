#pragma once

// The DPI of the primary monitor, read once at start-up into the start
// parameters (systemDpi); the windows choose their layout variant and the
// toolbar its class by it. X
// keeps one DPI for the whole display (platform::DisplayDpi: the "Xft.dpi"
// resource, else the screen's size, else 96), so every monitor and every
// point of the desktop has that one.
class DpiHelper {
public:
    static int GetPrimaryMonitorDpi();
};
