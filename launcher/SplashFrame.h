#pragma once

#include <optional>

#include "platform/window/Messages.h"

// The splash windows draw no frame or caption of their own: their answers to
// the non-client messages, or nothing for the messages the window handles
// as any other. Our windows are never minimised, so deactivation is always
// allowed and activation never repaints a caption.
std::optional<platform::LResult> SplashFrameAnswer(platform::MessageId id, platform::WParam wParam);
