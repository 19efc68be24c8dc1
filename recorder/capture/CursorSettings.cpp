#include "recorder/capture/CursorSettings.h"

namespace scrivo {

CursorSettings& CursorSettings::instance() {
    static CursorSettings settings;
    return settings;
}

}  // namespace scrivo
