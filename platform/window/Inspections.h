#pragma once

#include <string>
#include <utility>

#include "platform/window/SentMessage.h"
#include "platform/window/Window.h"

namespace platform {

// What tools, tests and other processes have a window's thread run for
// them: the window's dump (answered as JSON), a click by control name (1
// when the window had the control to click) and an arrangement (1 when it
// was one).
inline SentMessage::Task DumpTask() {
    return [](Window& window, std::string& answer) -> LResult {
        answer = window.dumpState();
        return 0;
    };
}

inline SentMessage::Task ClickTask(std::string controlName) {
    return
        [name = std::move(controlName)](Window& window, std::string&) -> LResult { return window.click(name) ? 1 : 0; };
}

inline SentMessage::Task ArrangeTask(std::string arrangement) {
    return [how = std::move(arrangement)](Window& window, std::string&) -> LResult {
        if (how.size() != 1) return 0;
        switch (static_cast<Arrangement>(how[0])) {
            case Arrangement::Foreground:
                window.activate();
                return 1;
            case Arrangement::Hide:
                window.show(false);
                return 1;
        }
        return 0;
    };
}

}  // namespace platform
