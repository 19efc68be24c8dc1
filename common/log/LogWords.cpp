#include "common/log/LogWords.h"

#include <sys/stat.h>

#include <cstring>

void split_words(const char* text, Log_Words& out, const char* separators, bool trim, bool skip_empty, bool quotes) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    constexpr std::size_t kMaxWord = 399;
    auto add = [&](std::string word) {
        if (word.size() > kMaxWord) {
            word.resize(kMaxWord);
        }
        if (trim || skip_empty) {
            word.resize(static_cast<std::size_t>(trim_text(word.data(), ' ')));
        }
        if (!(skip_empty && word.empty())) {
            out.push_back(std::move(word));
        }
    };
    std::string word;
    char quote = '\0';
    for (const char* p = text; *p != '\0'; ++p) {
        if (quote != '\0') {
            word += *p;
            if (*p == quote) {
                quote = '\0';
            }
        } else if (quotes && (*p == '\'' || *p == '"')) {
            quote = *p;
            word += *p;
        } else if (std::strchr(separators, *p) != nullptr) {
            add(std::move(word));
            word.clear();
        } else {
            word += *p;
        }
    }
    add(std::move(word));
}

int trim_text(char* word, char ch) {
    auto trimmed = [ch](char c) { return static_cast<unsigned char>(c) < 32 || c == ch; };
    std::size_t len = std::strlen(word);
    std::size_t start = 0;
    while (start < len && trimmed(word[start])) {
        ++start;
    }
    while (len > start && trimmed(word[len - 1])) {
        --len;
    }
    std::memmove(word, word + start, len - start);
    word[len - start] = '\0';
    return static_cast<int>(len - start);
}

void to_lower(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

int lookup_word_value(int* out, const std::string& value, const Log_Word_Value* table, int count) {
    std::string wanted = value;
    to_lower(wanted);
    for (int i = 0; i < count; ++i) {
        std::string entry = table[i].words;
        to_lower(entry);
        Log_Words words;
        split_words(entry.c_str(), words, ",;", true, true, true);
        for (const auto& word : words) {
            if (word == wanted) {
                *out = table[i].value;
                return 0;
            }
        }
    }
    return -1;
}

std::int64_t file_mtime(const char* path) {
    struct stat st {};
    if (path == nullptr || ::stat(path, &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
