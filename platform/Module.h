#pragma once

#include <filesystem>

namespace platform {

// The files of the running code (GetModuleFileName): the program's own
// file, and the file of the module (program or shared library) that holds
// a given piece of code.
class Module {
public:
    // /proc/self/exe: the absolute path of the running program.
    static std::filesystem::path programPath();
    // The folder of the running program, against which data paths resolve.
    static std::filesystem::path programDir();
    // The file of the module that `address` lies in; empty when none.
    static std::filesystem::path pathOf(const void* address);
    // The file of the module this call is linked into: the shared library
    // for code of a library, the program for code of a program. (The
    // platform layer is linked statically into each module.)
    static std::filesystem::path ownPath();
};

}  // namespace platform
