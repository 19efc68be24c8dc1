#pragma once

#include <string>

namespace lumo::app {

// Where the running program lies, and paths relative to it. Folder paths
// returned here end with '/'.

// Full path of the running program.
std::wstring& GetModulePathW(std::wstring& out);
std::string& GetModulePathA(std::string& out);
// The running program's folder.
std::wstring& GetModuleDirW(std::wstring& out);
std::string& GetModuleDirA(std::string& out);

// The path up to and including its last '/'; empty when it has none.
std::wstring DirOfPath(const std::wstring& path);
std::string DirOfPathA(const std::string& path);

// Resolves `rel` (separators '/' or '\\'; a leading "./" and every "../"
// removed, each "../" climbing one folder of `base`, never above the root)
// against the rooted folder `base`. Empty when `base` does not start with '/'.
//
//     ResolveRelativePath(L"/opt/lumo/bin/", L"../update\\x") == L"/opt/lumo/update/x"
std::wstring ResolveRelativePath(const std::wstring& base, const std::wstring& rel);

// Makes the functions above answer with `path` as the running program's
// path (empty: the real one again). For tests that give the code under
// test a program folder of their own.
void OverrideModulePath(const std::string& path);

}  // namespace lumo::app
