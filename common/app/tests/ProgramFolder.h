#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/app/ModulePath.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// Gives the code of this test process a program folder of its own in the
// test's temp root, as if the program ran from there.
class ProgramFolder {
public:
    ProgramFolder() : _folder(TestRoot() / "program") {
        std::filesystem::create_directories(_folder);
        lumo::app::OverrideModulePath((_folder / "Velmaro").string());
    }
    ~ProgramFolder() { lumo::app::OverrideModulePath(""); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& path() const { return _folder; }
    std::filesystem::path file(const std::string& name) const { return _folder / name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(_folder / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path _folder;
};

}  // namespace lumo::test
