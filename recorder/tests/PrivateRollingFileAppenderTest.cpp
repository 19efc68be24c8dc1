#include <gtest/gtest.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <string>

#include "recorder/base/PrivateRollingFileAppender.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"

namespace scrivo {
namespace {

// The recorder's log names the user's files: it is the user's alone, also each new file
// after a roll-over.
TEST(PrivateRollingFileAppenderTest, TheLogAndItsBackupsAreTheUsersAlone) {
    log4cplus::initialize();
    const auto path = lumo::test::TestRoot() / "record.log";
    // log4cplus rolls at 200 KiB at the least.
    log4cplus::SharedAppenderPtr appender(new PrivateRollingFileAppender(path.string(), 200 * 1024, 3));
    log4cplus::Logger logger = log4cplus::Logger::getInstance("test.private_rolling");
    logger.addAppender(appender);
    const std::string line(1000, 'x');
    for (int i = 0; i < 500; ++i) {
        LOG4CPLUS_ERROR(logger, line);
    }
    logger.removeAppender(appender);
    appender->close();
    EXPECT_EQ(lumo::test::FileMode(path), 0600);
    EXPECT_EQ(lumo::test::FileMode(path.string() + ".1"), 0600);
    EXPECT_EQ(lumo::test::FileMode(path.string() + ".2"), 0600);
}

}  // namespace
}  // namespace scrivo
