#include <gtest/gtest.h>

#include "service/core/UrlEncode.h"

namespace {

TEST(UrlEncode, KeepsTheUnreservedAndEncodesEveryOtherByte) {
    struct Case {
        std::string text, encoded;
    } const cases[] = {
        {"aZ09-_.~", "aZ09-_.~"},
        {"a b", "a+b"},
        {"a+b/c", "a%2Bb%2Fc"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\x7F", 2), "%00%7F"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
}

}  // namespace
