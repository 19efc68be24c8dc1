#include "service/core/StartupValues.h"

int SystemDpi = 96;
