// A host of the picker for the tests: loads the library named on the command line,
// runs one pick and prints the rectangle "left top right bottom".
#include <dlfcn.h>

#include <cstdio>

namespace {

struct CaptureRect {
    int left, top, right, bottom;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zonique_pick_host LIBRARY\n");
        return 1;
    }
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "zonique_pick_host: %s\n", ::dlerror());
        return 2;
    }
    using InitCaptureDlg = CaptureRect (*)();
    const auto pick = reinterpret_cast<InitCaptureDlg>(::dlsym(library, "InitCaptureDlg"));
    if (pick == nullptr) {
        std::fprintf(stderr, "zonique_pick_host: no InitCaptureDlg\n");
        return 2;
    }
    const CaptureRect r = pick();
    std::printf("%d %d %d %d\n", r.left, r.top, r.right, r.bottom);
    std::fflush(stdout);
    ::dlclose(library);
    return 0;
}
