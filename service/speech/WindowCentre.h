#pragma once

#include "platform/ui/UIWindow.h"

// CenterWindow for the caption windows, which have no owner: the middle of
// the primary monitor; the place stays when there is no display.
void CenterOnPrimaryMonitor(platform::ui::UIWindow& window);
