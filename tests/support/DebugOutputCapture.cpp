#include "tests/support/DebugOutputCapture.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "tests/support/TestFolders.h"

namespace lumo::test {
namespace {

// A file left from before is emptied, keeping its mode (another user may have to
// write to it).
std::filesystem::path Fresh(const std::filesystem::path& file) {
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) {
        std::filesystem::resize_file(file, 0, ignored);
    }
    return file;
}

}  // namespace

DebugOutputCapture::DebugOutputCapture(const std::filesystem::path& name)
    : _file(Fresh(TestRoot() / name)), _variable("LUMO_DEBUG_OUTPUT", _file.string()) {}

std::string DebugOutputCapture::text() const {
    std::ifstream in(_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lumo::test
