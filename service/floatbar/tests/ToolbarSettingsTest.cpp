// What other threads tell the toolbar: the web page's record time is taken
// once, and values set from another thread are read whole.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "service/floatbar/ToolbarSettings.h"

namespace {

TEST(ToolbarSettingsTest, TheClientTimingIsTakenOnce) {
    ToolbarSettings settings;
    EXPECT_FALSE(settings.TakeClientTiming());
    settings.SetClientTiming(5);
    settings.SetClientTiming(7);
    EXPECT_EQ(settings.TakeClientTiming(), 7);
    EXPECT_FALSE(settings.TakeClientTiming());
}

TEST(ToolbarSettingsTest, AUserIdSetElsewhereIsReadWhole) {
    ToolbarSettings settings;
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) settings.SetUserId(i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string read = settings.UserId();
        EXPECT_TRUE(read.empty() || read == a || read == b);
    }
    writer.join();
    settings.ToggleNoCaption();
    EXPECT_TRUE(settings.NoCaption());
}

}  // namespace
