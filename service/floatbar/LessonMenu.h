#pragma once

// The menu of the floating toolbar's right click and of the tray icon: the
// menu layout of the start-up DPI with its item at position 1 renamed and
// the service's items inserted at their positions, each with its icon of
// the DPI, the ones that must wait for the recording's end disabled.

#include <string>

#include "platform/ui/MenuWnd.h"

// Upload tasks of the upload list that can be paused (running or queued)
// and resumed (paused).
struct UploadCounts {
    int running = 0;
    int paused = 0;
};

struct LessonMenuFacts {
    bool loggedIn = false;
    bool recording = false;
    // The caption and area items need a toolbar whose modes they name.
    bool hasToolbar = true;
    bool noCaption = false;
    bool areaMode = false;
    UploadCounts uploads;
};

// The DPI bands of the menus and icons: up to 96, 97-144, 145-192,
// 193-240 and above, as 0 to 4.
int MenuDpiBand(int dpi);
// "menu.xml", "menu@15X.xml", "menu@2X.xml", "menu@25X.xml" or "menu@3X.xml".
std::string MenuFileOfDpi(int dpi);
// Icon size 16, 24, 32, 40 or 48 pixels square by the DPI band.
void SetMenuIconSizeByDpi(platform::ui::Control& item, int dpi);
// The icon: the base name with ".png", "@15x.png", "@2x.png", "@25x.png" or "@3x.png".
void SetMenuIconByDpi(platform::ui::Control& item, const std::string& base, int dpi);

// Renames, inserts and disables the items of a menu just made, then sizes it.
void FillLessonMenu(platform::ui::MenuWnd& menu, const LessonMenuFacts& facts, int dpi);
