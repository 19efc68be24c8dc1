// The naming dialog and the confirmation box on a private X server, driven
// by the real keyboard (XTest and xdotool) as a teacher types: the name
// typed reaches the main window as the save button's name does, the field's
// editing keys and the clipboard behave, the typed glyphs are seen on the
// screen, and Enter and Escape answer the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <optional>
#include <thread>

#include "common/app/tests/ProgramFolder.h"
#include "platform/ui/Painter.h"
#include "platform/ui/SkinFiles.h"
#include "service/windows/MsgWnd.h"
#include "service/windows/RenameUIWnd.h"
#include "service/windows/tests/NameOwner.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PinyinInputMethod.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

// Xlib's macros (None, Status ...) after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// Another program that put a text on the clipboard: it owns CLIPBOARD and
// answers requests for its text, on a thread of its own.
class ClipboardOwner {
public:
    explicit ClipboardOwner(std::string text) : _text(std::move(text)), _display(XOpenDisplay(nullptr)) {
        _window = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, 0, 0);
        _clipboard = XInternAtom(_display, "CLIPBOARD", False);
        _utf8 = XInternAtom(_display, "UTF8_STRING", False);
        _targets = XInternAtom(_display, "TARGETS", False);
        XSetSelectionOwner(_display, _clipboard, _window, CurrentTime);
        XSync(_display, False);
        _thread = std::thread([this] { run(); });
    }
    ~ClipboardOwner() {
        _stop = true;
        _thread.join();
        XDestroyWindow(_display, _window);
        XCloseDisplay(_display);
    }

private:
    void run() {
        while (!_stop) {
            while (XPending(_display) > 0) {
                XEvent event;
                XNextEvent(_display, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        notify.property = request.property;
        if (request.target == _utf8) {
            XChangeProperty(_display, request.requestor, request.property, _utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(_text.data()), static_cast<int>(_text.size()));
        } else if (request.target == _targets) {
            const Atom offered[] = {_targets, _utf8};
            XChangeProperty(_display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
        } else {
            notify.property = None;
        }
        XSendEvent(_display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
        XFlush(_display);
    }

    std::string _text;
    Display* _display;
    ::Window _window = 0;
    Atom _clipboard = 0, _utf8 = 0, _targets = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// What another program gets when it pastes: the CLIPBOARD selection's
// UTF-8 text, asked of its owner; empty when none answers.
std::string ClipboardText() {
    Display* display = XOpenDisplay(nullptr);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "PASTED", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), utf8, property, window, CurrentTime);
    XFlush(display);
    std::string text;
    XEvent event;
    const bool answered = lumo::test::WaitUntil(
        [&] { return XCheckTypedWindowEvent(display, window, SelectionNotify, &event) == True; }, 2s, 2ms);
    if (answered && event.xselection.property != None) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        if (data != nullptr) {
            text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

class KeyboardEntryTest : public testing::Test {
protected:
    KeyboardEntryTest() {
        std::filesystem::copy(lumo::test::SourceDir() / "skin", program.file("skin"),
                              std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
        dialog = std::make_unique<RenameUIWnd>(owner.handle(), 96);
    }
    ~KeyboardEntryTest() override {
        dialog.reset();
        platform::ui::SkinFiles::setInstanceFolder({});
    }

    // Shows the dialog with a proposed name and clicks into its field at
    // the end of the text; the field then takes the keys.
    void ShowAndClickIntoTheField(const std::string& proposed) {
        dialog->SetCourseName(proposed);
        dialog->post(RenameUIWnd::kShow);
        ASSERT_TRUE(lumo::test::Pump([&] { return dialog->hasKeyboardFocus(); })) << "the dialog takes the keyboard";
        edit = dialog->findControl("edt_name");
        const platform::Rect place = edit->rect();
        screen.moveTo(dialog->rect().x + place.x + place.width - 4, dialog->rect().y + place.y + place.height / 2);
        screen.click(1);
        ASSERT_TRUE(lumo::test::Pump([&] { return dialog->focusedControl() == edit; }));
    }
    std::string Text() { return edit->text(); }
    // Runs the dialog's messages until the field shows the text.
    bool Shows(const std::string& text) {
        return lumo::test::Pump([&] { return Text() == text; });
    }
    // Dark pixels in the field's text area on the screen: its glyphs.
    int GlyphPixels() {
        const platform::Rect place = edit->rect();
        const auto pixels = screen.pixels(dialog->rect().x + place.x + 8, dialog->rect().y + place.y + 4,
                                          place.width - 16, place.height - 8);
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
            return ((p >> 16) & 0xFF) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90;
        }));
    }

    lumo::test::XvfbDisplay display{1280, 800};
    lumo::test::ProgramFolder program;
    lumo::test::ScreenProbe screen;
    NameOwner owner;
    std::unique_ptr<RenameUIWnd> dialog;
    platform::ui::Control* edit = nullptr;
};

// 'a+b' typed over the proposed name and Enter: the main window gets the
// name as the save button gives it, and as the command path names it.
TEST_F(KeyboardEntryTest, ATypedNameAndEnterNameTheLessonAsTheSaveButtonDoes) {
    ASSERT_NO_FATAL_FAILURE(ShowAndClickIntoTheField("lesson"));
    screen.tap(XK_Home, {XK_Shift_L});
    ASSERT_EQ(display.run({"xdotool", "type", "--delay", "20", "a+b"}), 0);
    ASSERT_TRUE(Shows("a+b")) << Text();
    EXPECT_TRUE(lumo::test::Pump([&] { return GlyphPixels() > 10; })) << "the typed glyphs are on the screen";
    screen.tap(XK_Return);
    ASSERT_TRUE(lumo::test::Pump([&] { return owner.names.size() == 1; }));
    EXPECT_FALSE(dialog->isVisible());

    // The command path: the same text set and the save button clicked.
    dialog->post(RenameUIWnd::kShow);
    lumo::test::Drain();
    platform::Window::sendCopyData(dialog->handle(), 0, 0, "a+b");
    ASSERT_TRUE(dialog->click("confirm"));
    ASSERT_TRUE(lumo::test::Pump([&] { return owner.names.size() == 2; }));
    EXPECT_EQ(owner.names[0], std::make_pair(std::string("a+b"), platform::LParam{0}));
    EXPECT_EQ(owner.names[1], owner.names[0]);
}

// The field's keys, step by step, and a paste of what another program put
// on the clipboard.
TEST_F(KeyboardEntryTest, TheFieldsEditingKeysAndThePasteBehave) {
    ASSERT_NO_FATAL_FAILURE(ShowAndClickIntoTheField("abc"));
    ClipboardOwner other("12");
    struct Step {
        unsigned long key;
        std::vector<unsigned long> held;
        const char* typed;
        const char* shows;
    } steps[] = {
        {XK_BackSpace, {}, "", "ab"},
        {XK_Home, {}, "", "ab"},
        {XK_Delete, {}, "x", "xb"},
        {XK_End, {}, "yz", "xbyz"},
        {XK_Left, {XK_Shift_L}, "", "xbyz"},
        {XK_Left, {XK_Shift_L}, "Q", "xbQ"},
        {XK_Home, {XK_Shift_L}, "", "xbQ"},
        {XK_v, {XK_Control_L}, "", "12"},
        {XK_Left, {}, "", "12"},
        {XK_v, {XK_Control_L}, "", "1122"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shows);
        screen.tap(step.key, step.held);
        screen.type(step.typed);
        EXPECT_TRUE(Shows(step.shows)) << Text();
    }
    // Copied from the field: the process owns CLIPBOARD and answers another
    // program's request with the selected text.
    screen.tap(XK_Home, {XK_Shift_L});
    screen.tap(XK_c, {XK_Control_L});
    EXPECT_TRUE(lumo::test::Pump([&] { return ClipboardText() == "112"; })) << ClipboardText();
}

// A Chinese name typed by its keysyms, as input methods and xdotool hand
// such characters over, lands whole.
TEST_F(KeyboardEntryTest, AChineseNameLandsWhole) {
    ASSERT_NO_FATAL_FAILURE(ShowAndClickIntoTheField(""));
    screen.type("微课一");
    ASSERT_TRUE(Shows("微课一")) << Text();
    EXPECT_TRUE(lumo::test::Pump([&] { return GlyphPixels() > 10; }));
    screen.tap(XK_Return);
    ASSERT_TRUE(lumo::test::Pump([&] { return owner.names.size() == 1; }));
    EXPECT_EQ(owner.names[0], std::make_pair(std::string("微课一"), platform::LParam{0}));
}

// Tab and Shift+Tab from the real keyboard move the focus between the
// dialog's field and its buttons in the layout's order; a focused button
// takes Space as its click, and Enter still saves as the dialog's own key.
TEST_F(KeyboardEntryTest, TabMovesBetweenTheFieldAndTheButtons) {
    ASSERT_NO_FATAL_FAILURE(ShowAndClickIntoTheField("lesson"));
    auto focused = [&](const std::string& name) {
        return lumo::test::Pump([&] {
            const platform::ui::Control* focus = dialog->focusedControl();
            return focus != nullptr && focus->name() == name;
        });
    };
    struct Step {
        std::vector<unsigned long> held;
        const char* focus;
    } steps[] = {
        {{}, "confirm"},
        {{}, "confirmOpen"},
        {{XK_Shift_L}, "confirm"},
        {{XK_Shift_L}, "edt_name"},
        {{XK_Shift_L}, "btn_close"},
        {{}, "edt_name"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focus);
        screen.tap(XK_Tab, step.held);
        EXPECT_TRUE(focused(step.focus));
    }
    screen.type("1");
    EXPECT_TRUE(Shows("lesson1")) << "the field takes the keys again";
    screen.tap(XK_Tab);
    ASSERT_TRUE(focused("confirm"));
    screen.tap(XK_space);
    ASSERT_TRUE(lumo::test::Pump([&] { return owner.names.size() == 1; }));
    EXPECT_EQ(owner.names[0], std::make_pair(std::string("lesson1"), platform::LParam{0}));
    EXPECT_EQ(Text(), "lesson1") << "Space clicked the button, typed nothing";
}

// The caret of the field as the painter places it, in the dialog's window.
platform::Rect CaretOf(const RenameUIWnd& dialog, const platform::ui::Control& edit, std::size_t caret) {
    const platform::Rect inner = platform::ui::Painter::TextArea(edit, edit.rect());
    return platform::ui::Painter::CaretRect(platform::ui::Painter::TextStyleOf(dialog, edit), edit.text(), inner,
                                            caret);
}

// Where the input method shows the text being composed: a window of its own
// inside one of ours (over the spot), in that window's coordinates; none
// while nothing is composed.
std::optional<platform::Rect> PreeditWindow() {
    Display* display = XOpenDisplay(nullptr);
    std::optional<platform::Rect> found;
    ::Window root = 0, parent = 0, *tops = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &tops, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        ::Window* inside = nullptr;
        unsigned insideCount = 0;
        XWindowAttributes top{};
        if (XGetWindowAttributes(display, tops[i], &top) == 0 || top.map_state != IsViewable) continue;
        if (XQueryTree(display, tops[i], &root, &parent, &inside, &insideCount) == 0) continue;
        for (unsigned k = 0; k < insideCount && !found; ++k) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, inside[k], &a) != 0 && a.map_state == IsViewable) {
                found = platform::Rect{a.x, a.y, a.width, a.height};
            }
        }
        if (inside != nullptr) XFree(inside);
    }
    if (tops != nullptr) XFree(tops);
    XCloseDisplay(display);
    return found;
}

// Chinese typed through a real input method (uim's Pinyin over XIM): the
// syllable being composed is shown over the spot, at the field's caret, and
// follows it; what the input method commits lands whole in the field, and
// Enter names the lesson with it.
TEST_F(KeyboardEntryTest, PinyinFromAnInputMethodIsComposedAtTheCaretAndLandsWhole) {
    lumo::test::PinyinInputMethod inputMethod;
    lumo::test::ScopedEnv modifiers("XMODIFIERS", lumo::test::PinyinInputMethod::kModifiers);
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    struct RestoreLocale {
        std::string name;
        ~RestoreLocale() { std::setlocale(LC_CTYPE, name.c_str()); }
    } restore{locale};
    // The dialog goes before its input method: Xlib waits for ever on a
    // server that is gone.
    struct CloseFirst {
        std::unique_ptr<RenameUIWnd>& dialog;
        ~CloseFirst() { dialog.reset(); }
    } closeFirst{dialog};

    ASSERT_NO_FATAL_FAILURE(ShowAndClickIntoTheField(""));
    screen.tap(XK_space, {XK_Shift_L});  // the Pinyin on
    auto composedAt = [&](std::size_t caret) {
        return lumo::test::Pump([&] {
            const auto preedit = PreeditWindow();
            const platform::Rect spot = CaretOf(*dialog, *edit, caret);
            const platform::Rect inner = platform::ui::Painter::TextArea(*edit, edit->rect());
            return preedit && preedit->x == spot.x && preedit->y == inner.y &&
                   preedit->x + preedit->width == inner.x + inner.width;
        });
    };
    screen.type("wei");
    EXPECT_TRUE(composedAt(0)) << "composed at the empty field's caret";
    EXPECT_EQ(Text(), "") << "nothing lands while it is composed";
    screen.type("ke");
    ASSERT_TRUE(Shows("为")) << Text();
    EXPECT_TRUE(composedAt(std::string("为").size())) << "the spot follows the caret";
    screen.tap(XK_Return);
    ASSERT_TRUE(Shows("为可")) << Text();
    EXPECT_TRUE(lumo::test::Pump([&] { return !PreeditWindow(); })) << "nothing composed any more";
    screen.tap(XK_Return);
    ASSERT_TRUE(lumo::test::Pump([&] { return owner.names.size() == 1; }));
    EXPECT_EQ(owner.names[0], std::make_pair(std::string("为可"), platform::LParam{0}));
}

// A real Escape cancels the confirmation box and a real Enter confirms it.
TEST_F(KeyboardEntryTest, EscapeAndEnterAnswerTheConfirmationBox) {
    struct Case {
        unsigned long key;
        int answer;
    } cases[] = {{XK_Escape, 0}, {XK_Return, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::thread presser([&] {
            lumo::test::ScreenProbe keys;
            const bool shown = lumo::test::WaitUntil(
                [&] {
                    const ::Window box = keys.windowTitled("msgwnd");
                    return box != 0 && keys.focus() == box;
                },
                10s);
            if (shown) keys.tap(c.key);
        });
        const int answer = ShowMessageBox(owner.handle(), "标题", "确定吗？");
        presser.join();
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace
