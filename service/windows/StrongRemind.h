#pragma once

#include <Poco/JSON/Object.h>

#include <string>

#include "platform/window/WindowPlacement.h"

// "strongRemind" to the web-page client, which shows the reminder: data
// {"remindType": word} and what `extra` adds.
void SendStrongRemind(const std::string& remindType, Poco::JSON::Object extra = Poco::JSON::Object());

// The primary screen's size (SM_CXSCREEN, SM_CYSCREEN).
platform::Rect PrimaryScreen();
// The bottom-right corner above the task bar (the window "Shell_TrayWnd",
// when there is one) for a window of that size.
platform::Rect AboveTaskBar(int width, int height);
