// A noise kernel that keeps every frame it is given and hands back, at each step, the
// microphone's first channel of the frames appended since the last step.
#include <cstddef>
#include <vector>

#include "audio/calmore/Calmore.h"

namespace {

std::vector<std::vector<int16_t>> g_appends;  // each append's frames, four channels each
std::vector<int16_t> g_waiting;
std::vector<int16_t> g_handed;
int g_instance;

}  // namespace

extern "C" {

CALMORE_API int DMACreate(void** instance, const CalmoreCreateRecord*) {
    *instance = &g_instance;
    return 0;
}

CALMORE_API int DMASetParam(void*, int, const int*) { return 0; }

CALMORE_API int DMAAppendAudioData(void*, const int16_t* frames, int count) {
    g_appends.emplace_back(frames, frames + 4 * count);
    for (int i = 0; i < count; ++i) {
        g_waiting.push_back(frames[4 * i + 1]);
    }
    return 0;
}

CALMORE_API int DMARunStep(void*, int16_t** samples, int* count) {
    g_handed.swap(g_waiting);
    g_waiting.clear();
    *samples = g_handed.data();
    *count = int(g_handed.size());
    return 0;
}

CALMORE_API int DMADel(void*) { return 0; }

// For the test: how many appends came, and the frames of one.
CALMORE_API int calmore_stub_appends() { return int(g_appends.size()); }
CALMORE_API const int16_t* calmore_stub_frames(int call) { return g_appends[size_t(call)].data(); }
CALMORE_API int calmore_stub_frame_count(int call) { return int(g_appends[size_t(call)].size() / 4); }
CALMORE_API void calmore_stub_reset() { g_appends.clear(); }
}
