#include "controls/skindra/Resources.h"

#include <string>

namespace skindra {
namespace {

thread_local std::filesystem::path currentFolder;

Bitmap LoadResource(unsigned id, const char* extension) {
    if (currentFolder.empty()) return {};
    return Bitmap::load(currentFolder / (std::to_string(id) + extension));
}

}  // namespace

ModuleStateScope::ModuleStateScope(std::filesystem::path folder) : _previous(std::move(currentFolder)) {
    currentFolder = std::move(folder);
}

ModuleStateScope::~ModuleStateScope() { currentFolder = std::move(_previous); }

const std::filesystem::path& ModuleStateScope::current() { return currentFolder; }

Bitmap LoadBitmapResource(unsigned id) { return LoadResource(id, ".bmp"); }

Bitmap LoadPngResource(unsigned id) { return LoadResource(id, ".png"); }

}  // namespace skindra
