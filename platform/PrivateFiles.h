#pragma once

#include <filesystem>

namespace platform {

// What can hold the user's data or secrets (logs, stores, settings) is the user's
// alone: files are made with mode 0600 and folders with 0700. Only what these calls
// create gets that mode; what exists already is left as it is.

// Creates the folder and each missing folder above it with mode 0700. Throws
// std::system_error when one cannot be made.
void CreatePrivateFolders(const std::filesystem::path& folder);

// Creates the file, empty, with mode 0600 when it does not exist yet; false when it
// neither exists nor can be made (its folder is missing, say).
bool CreatePrivateFile(const std::filesystem::path& file);

}  // namespace platform
