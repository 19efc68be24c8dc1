#pragma once

#include <filesystem>
#include <memory>

namespace lumo::test {

class ChildProcess;

// A desktop's input method on the X server that DISPLAY names: uim's XIM
// bridge (uim-xim) with its Pinyin engine, as a teacher's ibus or fcitx
// serves Chinese. A client reaches it with XMODIFIERS="@im=uim" in a UTF-8
// locale (C.UTF-8 is en_US.UTF-8 to Xlib, the locale it is made to serve:
// a private copy is compiled for it, since the machine may have none).
// Shift+Space turns the Pinyin on; a syllable typed is shown over the spot
// (the server draws it in a child window of the client's window, in the
// area the client gave) and committed by Enter, or by the next syllable.
//
//     lumo::test::PinyinInputMethod im;
//     lumo::test::ScopedEnv modifiers("XMODIFIERS", lumo::test::PinyinInputMethod::kModifiers);
class PinyinInputMethod {
public:
    static constexpr const char* kModifiers = "@im=uim";

    // Returns once the server offers itself on the display; throws
    // std::runtime_error when it does not come up.
    PinyinInputMethod();
    ~PinyinInputMethod();
    PinyinInputMethod(const PinyinInputMethod&) = delete;
    PinyinInputMethod& operator=(const PinyinInputMethod&) = delete;

private:
    std::filesystem::path _folder;  // the compiled locale and the server's home
    std::unique_ptr<ChildProcess> _server;
};

}  // namespace lumo::test
