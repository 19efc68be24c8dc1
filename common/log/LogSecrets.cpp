#include "common/log/LogSecrets.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kMask = "***";
constexpr std::size_t kLongestName = 64;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; }

bool MayHoldSecret(std::string_view text) {
    for (const std::string_view part : {"tgt", "TGT", "oken", "OKEN"}) {
        if (text.find(part) != std::string_view::npos) return true;
    }
    return false;
}

// The end of a string value whose opening quote ends just before `from`:
// its closing quote, one unescaped '"' (or, for JSON inside a string, a
// '"' after exactly one backslash). npos when it does not end.
std::size_t StringEnd(std::string_view text, std::size_t from, bool nested) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (!nested && text[at] == '\\') {
            ++at;
            continue;
        }
        if (text[at] != '"') continue;
        if (!nested) return at;
        std::size_t slashes = 0;
        while (at - slashes > from && text[at - slashes - 1] == '\\') ++slashes;
        if (slashes == 1) return at - 1;
    }
    return std::string_view::npos;
}

}  // namespace

bool log_is_secret_name(std::string_view name) {
    if (name == "tgt" || name == "sso_tgt") return true;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("token") != std::string::npos;
}

std::string log_mask_secrets(std::string_view text) {
    if (!MayHoldSecret(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"', quote + 1)) {
        // A member name: "name" or, inside a string, \"name\".
        const bool nested = quote > 0 && text[quote - 1] == '\\';
        std::size_t end = quote + 1;
        while (end < text.size() && end - quote <= kLongestName && IsNameChar(text[end])) ++end;
        const std::size_t nameEnd = nested ? end + 1 : end;
        if (end == quote + 1 || nameEnd >= text.size() || text[nameEnd] != '"' || (nested && text[end] != '\\')) {
            continue;
        }
        if (!log_is_secret_name(text.substr(quote + 1, end - quote - 1))) continue;
        std::size_t at = nameEnd + 1;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size() || text[at] != ':') continue;
        ++at;
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t valueStart = at;
        std::size_t valueEnd = at;
        if (nested && text.substr(at, 2) == "\\\"") {
            valueStart = at + 2;
            valueEnd = StringEnd(text, valueStart, true);
        } else if (!nested && at < text.size() && text[at] == '"') {
            valueStart = at + 1;
            valueEnd = StringEnd(text, valueStart, false);
        } else {
            while (valueEnd < text.size() &&
                   std::string_view(",}] \t\r\n\\").find(text[valueEnd]) == std::string_view::npos) {
                ++valueEnd;
            }
        }
        if (valueEnd == valueStart) continue;
        out.append(text.substr(copied, valueStart - copied));
        out.append(kMask);
        if (valueEnd == std::string_view::npos) {
            // A string cut short: closed after the mask.
            out.append(nested ? "\\\"" : "\"");
            valueEnd = text.size();
        }
        copied = valueEnd;
        if (valueEnd >= text.size()) break;
        quote = valueEnd;
    }
    out.append(text.substr(copied));
    return out;
}
