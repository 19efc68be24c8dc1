// System-wide hot keys against a private X server, pressed with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/HotKeys.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using platform::HotKeys;
using namespace std::chrono_literals;

constexpr unsigned kCtrlAlt = HotKeys::kModControl | HotKeys::kModAlt;

// The ids handed on, in order.
class Presses {
public:
    HotKeys::Pressed Recorder() {
        return [this](int id) {
            std::lock_guard lock(_mutex);
            _ids.push_back(id);
        };
    }
    std::vector<int> Ids() const {
        std::lock_guard lock(_mutex);
        return _ids;
    }
    // Waits until `count` presses came; all of them.
    std::vector<int> Wait(std::size_t count) const {
        lumo::test::WaitUntil([&] { return Ids().size() >= count; }, 20s);
        return Ids();
    }

private:
    mutable std::mutex _mutex;
    std::vector<int> _ids;
};

class HotKeysTest : public testing::Test {
protected:
    void Press(const std::string& keys) { EXPECT_EQ(display.run({"xdotool", "key", keys}), 0) << keys; }

    lumo::test::XvfbDisplay display{640, 480};
    Presses presses;
    HotKeys hotKeys{presses.Recorder()};
};

TEST_F(HotKeysTest, OnlyTheRegisteredCombinationIsHandedOn) {
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    ASSERT_TRUE(hotKeys.registerKey(3688, kCtrlAlt, 'P'));
    // The events come in order: the last press being seen means the ones
    // before it were seen or never reached us.
    Press("s");
    Press("ctrl+s");
    Press("ctrl+alt+shift+s");
    Press("ctrl+alt+s");
    Press("ctrl+alt+p");
    EXPECT_EQ(presses.Wait(2), (std::vector<int>{1688, 3688}));
}

TEST_F(HotKeysTest, LockKeysDoNotCount) {
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    Press("Num_Lock");
    Press("ctrl+alt+s");
    Press("Num_Lock");
    Press("Caps_Lock");
    Press("ctrl+alt+s");
    Press("Caps_Lock");
    EXPECT_EQ(presses.Wait(2), (std::vector<int>{1688, 1688}));
}

TEST_F(HotKeysTest, AnUnregisteredKeyIsNoLongerHandedOn) {
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    ASSERT_TRUE(hotKeys.registerKey(3688, kCtrlAlt, 'P'));
    EXPECT_TRUE(hotKeys.unregisterKey(1688));
    EXPECT_FALSE(hotKeys.unregisterKey(1688));
    EXPECT_FALSE(hotKeys.unregisterKey(4688));
    Press("ctrl+alt+s");
    Press("ctrl+alt+p");
    EXPECT_EQ(presses.Wait(1), (std::vector<int>{3688}));
}

TEST_F(HotKeysTest, RegisteringAnIdAgainMovesItToTheNewKey) {
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'R'));
    Press("ctrl+alt+s");
    Press("ctrl+alt+r");
    EXPECT_EQ(presses.Wait(1), (std::vector<int>{1688}));
    // The old key is free again for another id.
    EXPECT_TRUE(hotKeys.registerKey(3688, kCtrlAlt, 'S'));
}

TEST_F(HotKeysTest, AHeldCombinationIsRefused) {
    lumo::test::DebugOutputCapture debug;
    ASSERT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    // Another id of ours.
    EXPECT_FALSE(hotKeys.registerKey(3688, kCtrlAlt, 'S'));
    EXPECT_TRUE(debug.contains("hot key 1688 holds it")) << debug.text();
    // Another program (its own connection).
    Presses otherPresses;
    HotKeys otherProgram{otherPresses.Recorder()};
    EXPECT_FALSE(otherProgram.registerKey(1688, kCtrlAlt, 'S'));
    EXPECT_TRUE(debug.contains("another program holds it")) << debug.text();
    // A refused key is left wholly to its holder, and the other program may
    // still take a free one.
    EXPECT_TRUE(otherProgram.registerKey(1688, kCtrlAlt, 'Q'));
    Press("ctrl+alt+s");
    Press("ctrl+alt+q");
    EXPECT_EQ(otherPresses.Wait(1), (std::vector<int>{1688}));
    EXPECT_EQ(presses.Wait(1), (std::vector<int>{1688}));
}

TEST_F(HotKeysTest, KeysItCannotGrabAreRefused) {
    lumo::test::DebugOutputCapture debug;
    for (const int virtualKey : {0, 0x07, 0x5B, 0x100}) {
        EXPECT_FALSE(hotKeys.registerKey(1688, kCtrlAlt, virtualKey)) << virtualKey;
    }
    EXPECT_TRUE(debug.contains("the keyboard has no such key")) << debug.text();
    // Digits, function and keypad keys are known.
    for (const int virtualKey : {0x37, 0x70, 0x7B, 0x60, 0x20}) {
        EXPECT_TRUE(hotKeys.registerKey(1688, kCtrlAlt, virtualKey)) << virtualKey;
    }
}

TEST(HotKeysWithoutDisplay, RegistrationFailsWithALogLine) {
    lumo::test::ScopedEnv display("DISPLAY", ":999");
    lumo::test::DebugOutputCapture debug;
    HotKeys hotKeys{[](int) {}};
    EXPECT_FALSE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    EXPECT_FALSE(hotKeys.registerKey(1688, kCtrlAlt, 'S'));
    EXPECT_FALSE(hotKeys.unregisterKey(1688));
    EXPECT_TRUE(debug.contains("no hot keys: no X display")) << debug.text();
}

}  // namespace
