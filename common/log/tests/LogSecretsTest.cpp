#include <gtest/gtest.h>

#include <string>

#include "common/log/LogSecrets.h"

namespace {

using namespace std::string_literals;

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

TEST(LogSecrets, MasksTicketsAndTokensWhereverJsonCarriesThem) {
    const MaskCase cases[] = {
        {"ticket", R"({"tgt":"TGT-1","x":1})", R"({"tgt":"***","x":1})"},
        {"sso ticket with blanks", R"({"sso_tgt" : "TGT-2", "uid":"7"})", R"({"sso_tgt" : "***", "uid":"7"})"},
        {"nested object", R"({"arg":{"userInfo":{"sso_tgt":"TGT-3","uid":"u"}}})",
         R"({"arg":{"userInfo":{"sso_tgt":"***","uid":"u"}}})"},
        {"JSON inside a string", R"({"sParas":"{\"op\":\"start\",\"tgt\":\"TGT-4\"}","sRequestid":"r"})",
         R"({"sParas":"{\"op\":\"start\",\"tgt\":\"***\"}","sRequestid":"r"})"},
        {"token by any case, a number", R"({"accessToken":12345,"a":2})", R"({"accessToken":***,"a":2})"},
        {"escaped quote in the value", R"({"TOKEN":"a\"b","n":1})", R"({"TOKEN":"***","n":1})"},
        {"two secrets", R"({"tgt":"a","token":"b"})", R"({"tgt":"***","token":"***"})"},
        {"bytes around the JSON", "\x0a\x05head\x1a\x10{\"tgt\":\"TGT-5\"}"s, "\x0a\x05head\x1a\x10{\"tgt\":\"***\"}"s},
        {"unterminated value", R"({"tgt":"TGT-6)", R"({"tgt":"***")"},
        {"the word as a value", R"({"k":"tgt","tokens left":3})", R"({"k":"tgt","tokens left":3})"},
        {"no secret", R"({"target":"x","id":1})", R"({"target":"x","id":1})"},
        {"not JSON", "tgt token", "tgt token"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(log_mask_secrets(c.text), c.masked) << c.name;
    }
}

TEST(LogSecrets, NamesTheSecretMembers) {
    for (const char* name : {"tgt", "sso_tgt", "token", "accessToken", "refresh_TOKEN"}) {
        EXPECT_TRUE(log_is_secret_name(name)) << name;
    }
    for (const char* name : {"TGT2", "target", "uid", "login_name", ""}) {
        EXPECT_FALSE(log_is_secret_name(name)) << name;
    }
}

}  // namespace
