#include "common/app/CodePage.h"

#include <cstring>

#include "common/runtime/TextConversion.h"

namespace lumo::app {

namespace {

std::string EncodingOf(unsigned codePage) {
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8) {
        return lumo::text::kAnsi;
    }
    return "CP" + std::to_string(codePage);
}

}  // namespace

std::string WideToMultiByte(std::wstring text, unsigned codePage) {
    return lumo::text::FromWide(text, EncodingOf(codePage).c_str());
}

std::wstring MultiByteToWide(std::string text, unsigned codePage) {
    return lumo::text::ToWide(text, EncodingOf(codePage).c_str());
}

std::string WcharToString(const wchar_t* text) {
    return text != nullptr ? WideToMultiByte(text, CP_OEMCP) : std::string();
}

std::string AnsiToUtf8(const std::string& text) {
    std::string utf8 = WideToMultiByte(MultiByteToWide(text, CP_ACP), CP_UTF8);
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

std::string Utf8ToAnsi(const std::string& text) {
    std::string ansi = WideToMultiByte(MultiByteToWide(text, CP_UTF8), CP_ACP);
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}

}  // namespace lumo::app
