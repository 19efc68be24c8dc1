#include "common/app/ModulePath.h"

#include <list>
#include <mutex>

#include "common/app/CodePage.h"
#include "common/app/WideString.h"
#include "common/log/LogModuleInfo.h"

namespace lumo::app {

namespace {

std::mutex g_overrideMutex;
std::string g_override;  // guarded by g_overrideMutex

}  // namespace

void OverrideModulePath(const std::string& path) {
    std::lock_guard lock(g_overrideMutex);
    g_override = path;
}

std::string& GetModulePathA(std::string& out) {
    {
        std::lock_guard lock(g_overrideMutex);
        out = g_override;
    }
    if (out.empty()) {
        out = module_path(LOG_MODULE_PROGRAM);
    }
    return out;
}

std::wstring& GetModulePathW(std::wstring& out) {
    std::string path;
    out = MultiByteToWide(GetModulePathA(path), CP_ACP);
    return out;
}

std::string& GetModuleDirA(std::string& out) {
    GetModulePathA(out);
    out = DirOfPathA(out);
    return out;
}

std::wstring& GetModuleDirW(std::wstring& out) {
    GetModulePathW(out);
    out = DirOfPath(out);
    return out;
}

std::wstring DirOfPath(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::string DirOfPathA(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::wstring ResolveRelativePath(const std::wstring& base, const std::wstring& rel) {
    std::wstring path = rel;
    ReplaceAll(path, 0, L"\\\\", L"/", true);
    ReplaceAll(path, 0, L"\\", L"/", true);
    if (StartsWith(path, L"./", false)) {
        path.erase(0, 2);
    }
    std::size_t up = 0;
    for (std::size_t at = path.find(L"../"); at != std::wstring::npos; at = path.find(L"../", at + 3)) {
        ++up;
    }
    ReplaceAll(path, 0, L"../", L"", true);

    // "/" is the root, as a drive root is elsewhere.
    if (base.empty() || base[0] != L'/') {
        return {};
    }
    const std::wstring root = L"/";
    std::list<std::wstring> pieces;
    SplitTrimmed(base.substr(1), L'/', pieces);
    pieces.remove(std::wstring());

    up = std::min(up, pieces.size());
    std::wstring rest;
    std::size_t keep = pieces.size() - up;
    for (const auto& piece : pieces) {
        if (keep-- == 0) {
            break;
        }
        rest += piece + L"/";
    }
    return root + rest + path;
}

}  // namespace lumo::app
