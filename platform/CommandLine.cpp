#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipBlanks(std::string_view text, std::size_t& i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
}

void AppendArguments(std::string_view text, std::size_t i, std::vector<std::string>& out) {
    for (;;) {
        SkipBlanks(text, i);
        if (i >= text.size()) {
            return;
        }
        std::string argument;
        bool quoted = false;
        while (i < text.size() && (quoted || !IsBlank(text[i]))) {
            if (text[i] == '\\') {
                std::size_t backslashes = 0;
                while (i < text.size() && text[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < text.size() && text[i] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (text[i] == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += text[i++];
            }
        }
        out.push_back(std::move(argument));
    }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> out;
    std::size_t i = 0;
    SkipBlanks(commandLine, i);
    if (i >= commandLine.size()) {
        return out;
    }
    // The program name knows no backslash rules: quotes only switch
    // blanks from ending it to being part of it.
    std::string program;
    bool quoted = false;
    while (i < commandLine.size() && (quoted || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"') {
            quoted = !quoted;
        } else {
            program += commandLine[i];
        }
        ++i;
    }
    out.push_back(std::move(program));
    AppendArguments(commandLine, i, out);
    return out;
}

std::vector<std::string> SplitArguments(std::string_view arguments) {
    std::vector<std::string> out;
    AppendArguments(arguments, 0, out);
    return out;
}

}  // namespace platform
