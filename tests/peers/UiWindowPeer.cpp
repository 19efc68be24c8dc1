// A window of the XML-described window library in a process of its own, for
// tests that read windows and click their controls from outside. Started
// with "--skin FOLDER --layout FILE --class NAME --title TEXT": the layout
// is FOLDER/skin/FILE. It starts hidden, prints "ready <handle>" once it can
// be found, then runs the window modally and prints "closed" when a
// WM_CLOSE ended it.
//
//   a click on a control   prints "click <name>"
//   WM_USER+1              shows the window (wParam 1) or hides it (0)
//   WM_USER+2              makes it topmost (wParam 1) or not (0)
//   WM_USER+3              activates it
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"

namespace {

using namespace platform;

class PeerWindow : public ui::UIWindow {
public:
    PeerWindow(std::string className, std::string layout)
        : _className(std::move(className)), _layout(std::move(layout)) {}

protected:
    std::string windowClassName() const override { return _className; }
    std::string skinFile() const override { return _layout; }
    void onClick(ui::Notification& notification) override {
        std::printf("click %s\n", notification.sender->name().c_str());
        std::fflush(stdout);
    }
    LResult handleMessage(MessageId id, WParam wParam, LParam lParam) override {
        if (id == WM_USER + 1) {
            show(wParam != 0);
            return 0;
        }
        if (id == WM_USER + 2) {
            setTopmost(wParam != 0);
            return 0;
        }
        if (id == WM_USER + 3) {
            activate();
            return 0;
        }
        return UIWindow::handleMessage(id, wParam, lParam);
    }

private:
    std::string _className;
    std::string _layout;
};

}  // namespace

int main(int argc, char** argv) {
    std::string skin = ".";
    std::string layout = "SampleUI.xml";
    std::string className = "PeerUIWnd";
    std::string title = "peer";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--skin") == 0) skin = argv[i + 1];
        if (std::strcmp(argv[i], "--layout") == 0) layout = argv[i + 1];
        if (std::strcmp(argv[i], "--class") == 0) className = argv[i + 1];
        if (std::strcmp(argv[i], "--title") == 0) title = argv[i + 1];
    }
    ui::SkinFiles::setInstanceFolder(skin);
    PeerWindow window(className, layout);
    window.create(0, title);
    window.show(false);
    std::printf("ready %016llx\n", static_cast<unsigned long long>(window.handle()));
    std::fflush(stdout);
    // Runs the loop without the modal run's showing.
    int quitCode = 0;
    MessageQueue::current().runUntil([&window] { return !window.exists(); }, quitCode);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
