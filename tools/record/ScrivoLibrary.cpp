#include "tools/record/ScrivoLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace record {

ScrivoLibrary::ScrivoLibrary(const std::filesystem::path& file) {
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw std::runtime_error(std::string("cannot load ") + ::dlerror());
    }
    create_ = reinterpret_cast<CreateRecorder>(::dlsym(handle_, "create_screen_record"));
    if (create_ == nullptr) {
        const std::string error = ::dlerror();
        ::dlclose(handle_);
        throw std::runtime_error("no create_screen_record in " + file.string() + ": " + error);
    }
}

ScrivoLibrary::~ScrivoLibrary() { ::dlclose(handle_); }

scrivo::IRecordMp4* ScrivoLibrary::createRecorder() const {
    // The recorder captures the display; the host's window is no capture target.
    return create_(nullptr);
}

}  // namespace record
