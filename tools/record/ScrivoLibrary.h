#pragma once

#include <filesystem>

#include "recorder/IRecordMp4.h"

namespace record {

// Scrivo loaded at run time from the host's own folder, as the recorder host loads
// its recording library; unloaded when the object goes (after every recorder it
// made is deleted).
class ScrivoLibrary {
public:
    // Throws std::runtime_error with the loader's message when the library or one of
    // its exports is missing.
    explicit ScrivoLibrary(const std::filesystem::path& file);
    ~ScrivoLibrary();
    ScrivoLibrary(const ScrivoLibrary&) = delete;
    ScrivoLibrary& operator=(const ScrivoLibrary&) = delete;

    // A new MP4 recorder of the whole display; null when it could not be made.
    scrivo::IRecordMp4* createRecorder() const;

private:
    using CreateRecorder = scrivo::IRecordMp4* (*)(void* window);

    void* handle_ = nullptr;
    CreateRecorder create_ = nullptr;
};

}  // namespace record
