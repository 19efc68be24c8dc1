#include "mqclient/util/CodePage.h"

#include <cstring>
#include <cwchar>

#include "common/runtime/TextConversion.h"

namespace ZELK {
namespace {

// Each conversion takes its input up to the first zero character.
std::string_view untilZero(const std::string& text) { return {text.c_str(), std::strlen(text.c_str())}; }
std::wstring_view untilZero(const std::wstring& text) { return {text.c_str(), std::wcslen(text.c_str())}; }

}  // namespace

std::wstring ansiToWide(const std::string& text) { return lumo::text::ToWide(untilZero(text), lumo::text::kAnsi); }

std::string wideToAnsi(const std::wstring& text) { return lumo::text::FromWide(untilZero(text), lumo::text::kAnsi); }

std::wstring utf8ToWide(const std::string& text) { return lumo::text::Utf8ToWide(untilZero(text)); }

std::string wideToUtf8(const std::wstring& text) { return lumo::text::WideToUtf8(untilZero(text)); }

std::string utf8ToAnsi(const std::string& text) { return wideToAnsi(utf8ToWide(text)); }

}  // namespace ZELK
