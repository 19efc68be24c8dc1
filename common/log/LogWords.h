#pragma once

#include <cstdint>
#include <list>
#include <string>

// Small text helpers of the logger configuration.

using Log_Words = std::list<std::string>;

// One entry of a value-word table: a number and the words that stand for it
// ("low,warning").
struct Log_Word_Value {
    int value;
    const char* words;
};

// Splits `text` at any character of `separators`. With `quotes`, a ' or "
// opens a run that the same character closes; separators inside it do not
// split and the quotes stay in the word. Words are cut to 399 bytes, trimmed
// of blanks when `trim` or `skip_empty`, and empty ones dropped when
// `skip_empty`.
void split_words(const char* text, Log_Words& out, const char* separators, bool trim, bool skip_empty, bool quotes);

// Removes leading and trailing control characters and `ch`; returns the new length.
int trim_text(char* word, char ch);

// ASCII lower case.
void to_lower(std::string& text);

// Finds `value` (case-insensitively) among the words of the table's entries;
// stores the entry's number in `out` and returns 0, or returns -1.
int lookup_word_value(int* out, const std::string& value, const Log_Word_Value* table, int count);

// Modification time of a file or folder in nanoseconds, so that two writes in
// one second still differ; 0 when it cannot be read.
std::int64_t file_mtime(const char* path);
