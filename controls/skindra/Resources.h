#pragma once

#include <filesystem>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Export.h"

namespace skindra {

// The module whose resources the controls load: the library that uses them sets its
// own resource folder for the time it runs (as a framework library switches its
// module state), so a control finds "<folder>/<id>.bmp" of that library. Per thread.
class SKINDRA_API ModuleStateScope {
public:
    explicit ModuleStateScope(std::filesystem::path folder);
    ~ModuleStateScope();
    ModuleStateScope(const ModuleStateScope&) = delete;
    ModuleStateScope& operator=(const ModuleStateScope&) = delete;

    // The folder of the innermost scope on this thread; empty outside every scope.
    static const std::filesystem::path& current();

private:
    std::filesystem::path _previous;
};

// A bitmap resource ("<id>.bmp") of the current module; empty when it is missing.
SKINDRA_API Bitmap LoadBitmapResource(unsigned id);
// A PNG resource ("<id>.png") of the current module; empty when it is missing.
SKINDRA_API Bitmap LoadPngResource(unsigned id);

}  // namespace skindra
