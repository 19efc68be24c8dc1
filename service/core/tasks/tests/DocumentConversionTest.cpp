// The conversion request's parts that need no server.
#include <gtest/gtest.h>

#include "service/core/tasks/DocumentConversion.h"

namespace {

TEST(DocumentConversion, TypeByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/report.DOCX", "0"}, {"/d/a.doc", "0"},      {"/d/a.rtf", "0"}, {"/d/slides.Pps", "1"},
        {"/d/a.pptx", "1"},      {"/d/sheet.xlsx", "2"}, {"/d/a.xls", "2"}, {"/d/a.pdf", ""},
        {"/d/a.png", ""},        {"/d/noextension", ""}, {"/d.x/doc", ""},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(ConversionType(path), type) << path;
}

TEST(DocumentConversion, AddressOfTheUploadAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/api/files/", "http://h/converts/start"},
        {"http://h/api/files/v2/", "http://h/converts/start"},
        {"http://h/a/api/files/", "http://h/a/converts/start"},
        {"http://h/up/", "http://h/up/converts/start"},
        {"fil", "filconverts/start"},
        {"abcfiles", "abcfilesconverts/start"},
        {"", "converts/start"},
    };
    for (const auto& [upload, address] : cases) EXPECT_EQ(ConversionAddress(upload), address) << upload;
}

TEST(DocumentConversion, ValuesAreEncodedInListOrder) {
    EXPECT_EQ(JoinQueryParams({}), "");
    EXPECT_EQ(JoinQueryParams({{"b", "1"}, {"a", "x+y/z="}, {"c", "课 程&"}}),
              "b=1&a=x%2By%2Fz%3D&c=%E8%AF%BE+%E7%A8%8B%26");
}

}  // namespace
