#include "common/log/LogFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "common/runtime/TextConversion.h"

const char* log_format(const char* format, va_list args) {
    // A few bytes beyond the limit show whether the cut splits a character.
    thread_local std::vector<char> buf(kLogLineChars + 4);
    va_list copy;
    va_copy(copy, args);
    int n = 0;
    if (std::strcmp(format, "%s") == 0) {
        // The handlers' one format: the text is copied as it is.
        const char* text = va_arg(copy, const char*);
        text = text != nullptr ? text : "(null)";
        n = static_cast<int>(::strnlen(text, buf.size() - 1));
        std::memcpy(buf.data(), text, static_cast<std::size_t>(n));
        buf[static_cast<std::size_t>(n)] = '\0';
    } else {
        n = std::vsnprintf(buf.data(), buf.size(), format, copy);
    }
    va_end(copy);
    if (n < 0) {
        return "";
    }
    const std::string_view text(buf.data(), std::min(static_cast<std::size_t>(n), buf.size() - 1));
    buf[lumo::text::Utf8PrefixLength(text, kLogLineChars - 1)] = '\0';
    return buf.data();
}

std::wstring log_format_wide(const wchar_t* format, va_list args) {
    thread_local std::vector<wchar_t> buf(kLogLineChars);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(buf.data(), buf.size(), format, copy);
    va_end(copy);
    if (n >= 0) {
        return std::wstring(buf.data(), static_cast<std::size_t>(n));
    }
    // glibc reports a text longer than the buffer as an error: format it
    // whole in memory and cut it.
    wchar_t* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_wmemstream(&text, &size);
    if (out == nullptr) {
        return {};
    }
    va_copy(copy, args);
    const int m = std::vfwprintf(out, format, copy);
    va_end(copy);
    std::fclose(out);
    std::wstring result = m < 0 ? std::wstring() : std::wstring(text, std::min(size, kLogLineChars - 1));
    std::free(text);
    return result;
}
