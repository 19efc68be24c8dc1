#pragma once

#include <string_view>

#include "mqclient/zelk_requestMsg.h"

namespace ZELK {

class ZLSession;

// The frame length written in a frame's first 14 characters (magic and
// length field), or 0 when they hold none.
int getFrameLength(std::string_view text);

// Cuts the next frame out of the session's input and parses it into out:
//   0   one frame was taken and parsed;
//   13  bytes were taken that do not form a frame: a frame that does not
//       parse (all its bytes), or a length field that cannot describe a
//       frame (below the 62-byte header, negative, or one the input can
//       never hold: then only the first byte, so the scan moves on to the
//       next magic);
//   15  no complete frame is held.
int detectMessage(ZLSession& session, zelk_requestMsg& out);

}  // namespace ZELK
