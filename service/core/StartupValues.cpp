#include "service/core/StartupValues.h"

int ServiceUdpPort = 56789;
int SystemDpi = 96;
int WynMode = 0;
