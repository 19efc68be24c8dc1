#include "common/app/WideString.h"

#include <cwctype>

namespace lumo::app {

namespace {

// C isspace: space, tab, line feed, vertical tab, form feed, carriage return.
bool IsCSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

std::wstring& TrimRightWide(std::wstring& text) {
    std::size_t end = text.size();
    while (end > 0 && IsCSpace(text[end - 1])) {
        --end;
    }
    text.erase(end);
    return text;
}

std::wstring& TrimLeftWide(std::wstring& text) {
    std::size_t start = 0;
    while (start < text.size() && IsCSpace(text[start])) {
        ++start;
    }
    text.erase(0, start);
    return text;
}

std::wstring& TrimWide(std::wstring& text) { return TrimLeftWide(TrimRightWide(text)); }

void ReplaceAll(std::wstring& text, std::size_t start, const std::wstring& find, const std::wstring& replacement,
                bool all) {
    if (start >= text.size() || find.empty()) {
        return;
    }
    std::size_t at = text.find(find, start);
    while (at != std::wstring::npos) {
        text.replace(at, find.size(), replacement);
        if (!all) {
            return;
        }
        at = text.find(find, at + replacement.size());
    }
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix, bool caseSensitive) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const wchar_t a = caseSensitive ? text[i] : static_cast<wchar_t>(std::towlower(text[i]));
        const wchar_t b = caseSensitive ? prefix[i] : static_cast<wchar_t>(std::towlower(prefix[i]));
        if (a != b) {
            return false;
        }
    }
    return true;
}

void TrimCharSet(const std::wstring& text, const std::wstring& set, int ends, std::wstring& out) {
    const std::size_t first = (ends & kTrimLeft) ? text.find_first_not_of(set) : 0;
    if (text.empty() || first == std::wstring::npos) {
        out.clear();
        return;
    }
    const std::size_t last = (ends & kTrimRight) ? text.find_last_not_of(set) : text.size() - 1;
    out = text.substr(first, last - first + 1);
}

void SplitTrimmed(const std::wstring& text, wchar_t separator, std::list<std::wstring>& out) {
    static const std::wstring kWhiteSpace =
        L"\u0009\u000A\u000B\u000C\u000D\u0020\u0085\u00A0\u1680\u180E\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
        L"\u2007\u2008\u2009\u200A\u200C\u2028\u2029\u202F\u205F\u3000";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        std::wstring piece;
        TrimCharSet(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start), kWhiteSpace,
                    kTrimBoth, piece);
        out.push_back(std::move(piece));
        if (end == std::wstring::npos) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace lumo::app
