#include <gtest/gtest.h>
#include <json/value.h>

#include <regex>
#include <set>

#include "gateway/GatewayEnvelopes.h"
#include "gateway/GatewayText.h"

namespace Portaxe {
namespace {

TEST(GatewayEnvelopes, ArgsGoInAsTheValueTheyAreOrElseAsText) {
    struct Case {
        const char* args;
        const char* inEnvelope;  // the "args" member, compact
    };
    const Case cases[] = {
        {R"({"op":"query"})", R"({"op":"query"})"},
        {"hello", R"("hello")"},
        {"", R"("")"},
        {"123", "123"},
        {"null", R"("null")"},
        {"true", "true"},
        {"[1,2]", "[1,2]"},
        {R"("quoted")", R"("quoted")"},
        // Text that only begins like JSON stays the text it is.
        {"123abc", R"("123abc")"},
        {R"({"a":1} tail)", R"("{\"a\":1} tail")"},
        {"{broken", R"("{broken")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompactText(ArgsValue(c.args), true), std::string(c.inEnvelope) + "\n") << c.args;
    }
}

TEST(GatewayEnvelopes, ArgsComeOutAsText) {
    EXPECT_EQ(ArgsText(ParseJsonValue(R"({"b":"课","a":1})")), "{\"a\":1,\"b\":\"课\"}\n");
    EXPECT_EQ(ArgsText(Json::Value("hello")), "hello");
    EXPECT_EQ(ArgsText(Json::Value(42)), "42");
    EXPECT_EQ(ArgsText(Json::Value(true)), "true");
    EXPECT_EQ(ArgsText(Json::Value()), "");
    EXPECT_THROW(ArgsText(ParseJsonValue("[1]")), Json::LogicError);
}

TEST(GatewayEnvelopes, BroadcastsEscapeOrCopyTheirTextByTheFlag) {
    EXPECT_EQ(BroadcastEnvelope("record", R"({"retMes":"结束"})", "lumo", true),
              R"({"api":"record","args":{"retMes":"结束"},"directives":"broadcastApi","from":"lumo"})"
              "\n");
    EXPECT_EQ(BroadcastEnvelope("record", R"({"retMes":"结束"})", "lumo", false),
              R"({"api":"record","args":{"retMes":"\u7ed3\u675f"},"directives":"broadcastApi","from":"lumo"})"
              "\n");
}

TEST(GatewayText, RequestIdsAreGuidsWithALowerCaseThirdGroup) {
    const std::regex pattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewRequestId();
        ASSERT_TRUE(std::regex_match(id, pattern)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

TEST(GatewayText, ConvertsCharacterByCharacter) {
    EXPECT_EQ(AnsiToUtf8("课·a"),
              "\xe8\xaf\xbe\xc2\xb7"
              "a");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    // A byte that is no character becomes the default character.
    EXPECT_EQ(Utf8ToAnsi("a\xff"), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace Portaxe
