#pragma once

// What the service's screen tests share: the desktop they show the windows
// on, and how a shown window is read back once the screen and the window's
// dump agree.
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service/tests/Toolbar.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/WindowOnScreen.h"

namespace lumo::test {

constexpr std::uint32_t kDesktop = 0x00C000;  // the desktop under the windows
constexpr int kScreenHeight = 1080;

// Most of the background seen (a few pixels may blend with what lies
// under), or of the borders for a window too faint to be kept on a plain X
// server; every text with its glyphs, no hidden control seen.
inline bool AsLaidOut(const WindowOnScreen& seen, bool seeThrough = false) {
    const auto [compared, same] = seeThrough ? seen.bordersSeen() : seen.backgroundSeen();
    return compared > 0 && same >= compared * 98 / 100 && seen.textsWithoutGlyphs().empty() &&
           seen.hiddenControlsSeen().second.empty();
}

// The window of `className` once the screen and the dump agree: two dumps
// alike around one reading of the screen, the window shown and painted at
// its place and, with `cutCorners`, a rounded window's corners showing what
// lies under them (a window under it may still be moving); null when it is
// never shown, else the last reading. `again` shows a window again that hid
// by itself meanwhile.
inline std::unique_ptr<WindowOnScreen> SettledOnScreen(Toolbar& toolbar, const ScreenProbe& screen,
                                                       const std::string& className, WindowOnScreen::TextCover cover,
                                                       bool seeThrough, bool cutCorners,
                                                       const std::function<void()>& again = {}) {
    using namespace std::chrono_literals;
    std::unique_ptr<WindowOnScreen> seen;
    bool shownOnce = false;
    WaitUntil(
        [&] {
            const Json::Value before = toolbar.DumpIfShown(className);
            if (!before["window"]["visible"].asBool()) {
                if (shownOnce && again) again();
                shownOnce = false;
                return false;
            }
            shownOnce = true;
            auto now = std::make_unique<WindowOnScreen>(screen, before, BinDir() / "skin", kDesktop, cover);
            if (toolbar.DumpIfShown(className) != before) return false;
            seen = std::move(now);
            return AsLaidOut(*seen, seeThrough) &&
                   (!cutCorners || !seen->rounded() || seen->cornersShowWhatLiesUnder());
        },
        30s, 100ms);
    return seen;
}

}  // namespace lumo::test
