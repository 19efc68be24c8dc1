#include "upload/app/UploadPorts.h"

std::atomic<int> g_ownPort{kFirstOwnPort};
std::atomic<int> g_guardPort{kDefaultGuardPort};
std::atomic<int> g_servicePort{kDefaultServicePort};
