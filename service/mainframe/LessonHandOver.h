#pragma once

#include <string>

class RecordingPeer;

// The upload tool's pipe, through which it takes finished lessons.
inline constexpr const char* kUploadPipeName = "Sendrel.pipe";

// Hands the current course folder to the upload tool: its path, as the
// bytes of the folder's text and nothing else, in one message of the
// upload pipe. When the recording peer wrote its video into the folder,
// its answer is waited for first (at most 500 ms). The write is tried
// again while the upload tool is still starting, for up to `retryMs`; a
// lesson that cannot be handed over is logged as an error. True when the
// upload tool took it.
bool NotifyUploadPath(RecordingPeer& peer, int retryMs = 10000);
