// A window in a process of its own, for tests of messages between
// processes. Started with "--class NAME --title TEXT [--reply-delay MS]
// [--rect X,Y,W,H] [--hidden N]" (--reply-delay: a window slow to answer,
// every WM_COPYDATA is answered MS later; --rect: the window's place;
// --hidden: N more windows of the process, never shown); prints
// "ready <handle>" once it can be found, then runs the window modally and
// prints "closed" when a WM_CLOSE ended it.
//
// What its handler answers:
//   WM_COPYDATA      prints "copydata <id> <text>"; "sleep:N" sleeps N ms and
//                    answers N, any other text answers its length
//   WM_USER+1        sends WM_USER+2 with the same lParam to the window in
//                    wParam and answers that result + 1
//   WM_USER+5        records lParam (a sequence number of a posted message)
//   WM_USER+6        prints "sequence N": how many were recorded when they
//                    came in order 0, 1, 2 ..., else -1 (post it after them:
//                    a sent message would overtake them)
//   WM_WINDOWPOSCHANGING keeps the top edge on the screen (y >= 0)
//   WM_WINDOWPOSCHANGED  prints "moved X,Y,W,H topmost|normal"
//   WM_LBUTTONDOWN/UP    prints "click down X,Y" / "click up X,Y" (the point
//                        in the window)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Window.h"

namespace {

using namespace platform;

class PeerWindow : public Window {
public:
    explicit PeerWindow(int replyDelayMs) : _replyDelayMs(replyDelayMs) {}

protected:
    LResult handleMessage(MessageId id, WParam wParam, LParam lParam) override {
        switch (id) {
            case WM_COPYDATA: {
                const auto* block = reinterpret_cast<const CopyData*>(lParam);
                const std::string text(block->text());
                std::printf("copydata %llu %s\n", static_cast<unsigned long long>(block->id), text.c_str());
                std::fflush(stdout);
                if (_replyDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_replyDelayMs));
                if (text.rfind("sleep:", 0) == 0) {
                    const int ms = std::stoi(text.substr(6));
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    return ms;
                }
                return static_cast<LResult>(text.size());
            }
            case WM_USER + 1:
                return Window::sendMessage(static_cast<WindowHandle>(wParam), WM_USER + 2, 0, lParam).result + 1;
            case WM_USER + 5:
                _sequence.push_back(lParam);
                return 0;
            case WM_WINDOWPOSCHANGING:
                if (auto* place = handedOver<Rect>(); place && place->y < 0) place->y = 0;
                return 0;
            case WM_WINDOWPOSCHANGED: {
                const WindowPlacement p = placement();
                std::printf("moved %d,%d,%d,%d %s\n", p.rect.x, p.rect.y, p.rect.width, p.rect.height,
                            p.topmost ? "topmost" : "normal");
                std::fflush(stdout);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
                std::printf("click %s %d,%d\n", id == WM_LBUTTONDOWN ? "down" : "up", PointParamX(lParam),
                            PointParamY(lParam));
                std::fflush(stdout);
                return 0;
            case WM_USER + 6: {
                long count = static_cast<long>(_sequence.size());
                for (std::size_t i = 0; i < _sequence.size(); ++i) {
                    if (_sequence[i] != static_cast<LParam>(i)) count = -1;
                }
                std::printf("sequence %ld\n", count);
                std::fflush(stdout);
                return 0;
            }
            default:
                return defaultHandling(id, wParam, lParam);
        }
    }

private:
    const int _replyDelayMs;
    std::vector<LParam> _sequence;
};

}  // namespace

int main(int argc, char** argv) {
    std::string className = "PeerWnd";
    std::string title = "peer";
    int replyDelayMs = 0;
    int hidden = 0;
    Rect place;
    bool placed = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--class") == 0) className = argv[i + 1];
        if (std::strcmp(argv[i], "--title") == 0) title = argv[i + 1];
        if (std::strcmp(argv[i], "--reply-delay") == 0) replyDelayMs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--hidden") == 0) hidden = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rect") == 0) {
            placed = std::sscanf(argv[i + 1], "%d,%d,%d,%d", &place.x, &place.y, &place.width, &place.height) == 4;
        }
    }
    std::vector<std::unique_ptr<PeerWindow>> others;
    for (int i = 0; i < hidden; ++i) {
        others.push_back(std::make_unique<PeerWindow>(replyDelayMs));
        others.back()->create(className, title + " hidden " + std::to_string(i + 1));
    }
    PeerWindow window(replyDelayMs);
    window.create(className, title);
    if (placed) window.setRect(place);
    // Shown (and so raised) before it is announced: a window the test makes
    // after "ready" lies above it.
    window.show(true);
    window.activate();
    std::printf("ready %016llx\n", static_cast<unsigned long long>(window.handle()));
    std::fflush(stdout);
    window.runModal();
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
