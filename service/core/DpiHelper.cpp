#include "service/core/DpiHelper.h"

#include "platform/display/DisplayDpi.h"

int DpiHelper::GetPrimaryMonitorDpi() { return platform::DisplayDpi::primaryMonitor(); }
