#include "mqclient/util/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ZELK {
namespace {

// The local ("ANSI") code page of this system.
constexpr const char* kLocalCodePage = "UTF-8";
constexpr const char* kWide = "WCHAR_T";

// One iconv conversion; a sequence that cannot be converted is skipped one
// input unit at a time and written as the replacement character.
class Converter {
public:
    Converter(const char* to, const char* from, size_t inputUnit)
        : _cd(iconv_open(to, from)), _inputUnit(inputUnit), _replacement(replacementIn(to)) {
        if (_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open: ") + std::strerror(errno));
        }
    }
    ~Converter() { iconv_close(_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string run(const char* input, size_t length) {
        std::string output;
        char buffer[1024];
        char* in = const_cast<char*>(input);
        size_t inLeft = length;
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, out - buffer);
            if (result != static_cast<size_t>(-1) || errno == E2BIG) {
                continue;
            }
            output += _replacement;
            const size_t skip = inLeft < _inputUnit ? inLeft : _inputUnit;
            in += skip;
            inLeft -= skip;
            iconv(_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return output;
    }

private:
    static std::string replacementIn(const char* encoding) {
        if (std::strcmp(encoding, kWide) == 0) {
            const wchar_t mark = L'\xFFFD';
            return std::string(reinterpret_cast<const char*>(&mark), sizeof mark);
        }
        return "\xEF\xBF\xBD";
    }

    iconv_t _cd;
    size_t _inputUnit;
    std::string _replacement;
};

std::wstring narrowToWide(const std::string& text, const char* from) {
    Converter converter(kWide, from, 1);
    const std::string bytes = converter.run(text.c_str(), std::strlen(text.c_str()));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

std::string wideToNarrow(const std::wstring& text, const char* to) {
    Converter converter(to, kWide, sizeof(wchar_t));
    return converter.run(reinterpret_cast<const char*>(text.c_str()), std::wcslen(text.c_str()) * sizeof(wchar_t));
}

}  // namespace

std::wstring ansiToWide(const std::string& text) { return narrowToWide(text, kLocalCodePage); }

std::string wideToAnsi(const std::wstring& text) { return wideToNarrow(text, kLocalCodePage); }

std::wstring utf8ToWide(const std::string& text) { return narrowToWide(text, "UTF-8"); }

std::string wideToUtf8(const std::wstring& text) { return wideToNarrow(text, "UTF-8"); }

std::string utf8ToAnsi(const std::string& text) { return wideToAnsi(utf8ToWide(text)); }

}  // namespace ZELK
