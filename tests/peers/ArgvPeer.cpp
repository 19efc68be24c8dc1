// A program that only records how it was started: its arguments, one per
// line, argv[0] first, into "<argv[0]>.argv" (written whole, then renamed
// into place). Tests put it into a program folder under the name of a
// program that the service starts ("Wardel", "Sendrel", "duzori") and read
// the file to see the command line.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string record = std::string(argv[0]) + ".argv";
    const std::string staged = record + ".new";
    {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
        if (!out) return 1;
    }
    return std::rename(staged.c_str(), record.c_str()) == 0 ? 0 : 1;
}
