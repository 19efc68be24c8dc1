#include "tests/support/PinyinInputMethod.h"

#include <X11/Xlib.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace lumo::test {
namespace {

using namespace std::chrono_literals;

// The server has taken its selection on the display.
bool Offered() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, "@server=uim", False)) != None;
    XCloseDisplay(display);
    return owned;
}

}  // namespace

PinyinInputMethod::PinyinInputMethod() {
    std::string folder = (std::filesystem::temp_directory_path() / "lumo-im-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("no folder for the input method");
    _folder = folder;
    std::filesystem::create_directory(_folder / "home");
    ChildProcess::Options quiet;
    quiet.stdoutFile = (_folder / "localedef.log").string();
    quiet.stderrFile = quiet.stdoutFile;
    ChildProcess localedef({"localedef", "-i", "en_US", "-f", "UTF-8", (_folder / "en_US.UTF-8").string()}, quiet);
    if (localedef.wait(120000) != 0 || !std::filesystem::exists(_folder / "en_US.UTF-8")) {
        std::filesystem::remove_all(_folder);
        throw std::runtime_error("localedef could not make en_US.UTF-8");
    }
    ChildProcess::Options options;
    options.env = {{"LOCPATH", _folder.string()}, {"LC_ALL", "en_US.UTF-8"}, {"HOME", (_folder / "home").string()}};
    options.stdoutFile = (_folder / "uim-xim.log").string();
    options.stderrFile = options.stdoutFile;
    _server = std::make_unique<ChildProcess>(std::vector<std::string>{"uim-xim", "--engine=py"}, options);
    if (!WaitUntil(Offered, 30s, 20ms)) {
        _server.reset();
        std::filesystem::remove_all(_folder);
        throw std::runtime_error("uim-xim did not come up");
    }
}

PinyinInputMethod::~PinyinInputMethod() {
    _server.reset();
    std::filesystem::remove_all(_folder);
}

}  // namespace lumo::test
