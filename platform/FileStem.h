#pragma once

#include <string>
#include <string_view>

namespace platform {

// A file name for a named object (mutex, pipe, shared memory) of the runtime
// folder. Names may hold any character ("Global\\x", blanks, Chinese): the
// safe ones are kept, the rest escaped as %XX, and very long names are cut
// and completed with a hash so that distinct names stay distinct.
std::string FileStem(std::string_view name);

}  // namespace platform
