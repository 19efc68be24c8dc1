#pragma once

#include <string>
#include <vector>

// The archives made from a lesson folder. Entry names are those the upload
// server knows: "text.txt", a folder entry "/ppt/" (or "/vad/", "/offLine/")
// and "/ppt//<name>" for every file below that folder at any depth (the
// names of subfolders dropped). Packing never fails as its callers see it:
// a file or folder that cannot be added and an archive that cannot be
// written are logged, and the archive's path is still given back.

// Appends the path of every file below the folder, in the order the file
// system gives; the folder itself when it cannot be read.
void ListFiles(const std::string& folder, std::vector<std::string>* out);

// "info.zip" of the folder: its "text.txt" and its "vad" folder (withVad) or
// "ppt" folder. Always 0.
int PackInfoZip(std::string* zipPath, bool withVad, std::string folder);

// "offline.zip" of the folder: its "offLine" folder. Always 0.
int PackOfflineZip(std::string* zipPath, std::string folder);
