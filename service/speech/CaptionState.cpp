#include "service/speech/CaptionState.h"

namespace CaptionState {

std::atomic<int> engineKind{-1};
std::atomic<int> sendEngineType{1};
std::atomic<bool> audioAccepted{false};
std::atomic<bool> offlineRecording{false};
std::atomic<bool> offlineAllowed{false};
std::atomic<bool> tokenReady{false};
std::atomic<bool> localStream{false};
std::atomic<bool> localEngineTried{false};

}  // namespace CaptionState
