#include "mqclient/engine/ZLKeepAliveManager.h"

namespace ZELK {

ZLKeepAliveManager& ZLKeepAliveManager::instance() {
    static ZLKeepAliveManager manager;
    return manager;
}

}  // namespace ZELK
