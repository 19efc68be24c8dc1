#pragma once

#include <ctime>
#include <string>

// The course's "vad" folder, where the lesson's screen and slide pictures
// go, and the names of the pictures.

// A picture's name: the local time to the millisecond as 17 digits
// ("%4d%02d%02d%02d%02d%02d%03d") and ".png".
std::string SlideImageName(std::time_t seconds, int milliseconds);
std::string SlideImageName();
// The full path of a picture taken now, in the course's vad folder.
std::string MakeSlideImagePath();

// Makes sure the presentation application may create, write and delete
// files in the folder; 1 when it may, 0 (with a log line) when not.
int GrantFolderAccess(const std::string& path);

// Creates the course's vad folder and an empty "vad.json" when missing,
// and grants the folder's access. Always true: a failure is logged.
bool PrepareVadFolder();
