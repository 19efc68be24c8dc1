#include "launcher/SplashFrame.h"

std::optional<platform::LResult> SplashFrameAnswer(platform::MessageId id, platform::WParam wParam) {
    switch (id) {
        case platform::WM_NCACTIVATE:
            return wParam == 0 ? 1 : 0;
        case platform::WM_NCCALCSIZE:
        case platform::WM_NCPAINT:
            return 0;
        default:
            return std::nullopt;
    }
}
