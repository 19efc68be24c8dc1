#pragma once

#include <string>

// A module is the running program or one shared library, named by any
// address inside it. Two values are special: the running program and the
// module that holds the logging library (the program itself, or the shared
// library that links it).
using Log_Module = const void*;
inline const Log_Module LOG_MODULE_PROGRAM = nullptr;
inline const Log_Module LOG_MODULE_LIBRARY = reinterpret_cast<Log_Module>(-1);

// The module that holds the logging library.
Log_Module module_handle();

// Full path of the module's file; empty when it cannot be found.
std::string module_path(Log_Module module);

// The folder of the module's file, ending with '/', written into `buf`
// (260 bytes). Returns `buf`.
char* module_dir(char* buf, Log_Module module);

// The "FileVersion" of a program or library file (the running program's file
// when `file` is null), from the version sidecar installed beside it; empty
// when there is none.
std::string module_version(const char* file);
