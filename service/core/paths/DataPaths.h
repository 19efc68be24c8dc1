#pragma once

#include <list>
#include <string>

// Where the recordings live. Every recording has a course folder named
// after the local time of its start ("20240501143000") under a data root,
// which the teacher chose or the service picked; "local.dat" lists every
// data root used so far (oldest first), for the clean-up of old courses.

// The current data root (narrow text) and course folder (UTF-8); empty until
// the first recording start. Safe to read from any thread.
std::string GetDataRootPath();
std::string GetCourseDir();

// The files of the current course folder.
std::string GetCourseVideoPath();        // "video_.mp4"
std::string GetCourseAudioPath();        // "audio.mp3"
std::string GetCourseInfoPath();         // "info.json"
std::string GetCourseTextPath();         // "text.txt"
std::string GetCourseZyInfoPath();       // "zyInfo.json"
std::string GetCourseOfflineDir();       // "offLine"
std::string GetCourseOfflineJsonPath();  // "offLine/offLine.json"
std::string GetCourseVadDir();           // "vad"
std::string GetCourseVadDir2();
std::string GetCourseVadJsonPath();  // "vad/vad.json"
std::string GetCourseVadJsonPath2();

// The data roots of "local.dat" in file order, trimmed of spaces, blank
// lines skipped; empty when there is no file.
std::list<std::string> ReadLocalDataList();
std::list<std::string> GetLocalDataList();
// Moves or adds the root to the end of "local.dat".
void SaveLocalDataPath(std::string root);
// The path of "local.dat": in the registry's cache folder, else in "lumo"
// of the user's local application data.
std::string LocalDataFilePath();

// The default data root: "lumo/data" in the user's local application data
// when there is only one fixed drive (or no other drive can take it), else
// on the fixed, writable drive other than the system's with the most free
// space.
void GetDefaultDataRoot(std::string* root);

// Chooses the data root for a recording start from the web-page client's
// choice (UTF-8; "undefined" for the default, empty for the program's
// "data" folder), makes a new course folder under it and records the root
// in "local.dat". When the client's folder was replaced or newly made, the
// client is told the root used ("changeDefaultPath"). File-system errors
// other than the creation of the chosen folder reach the caller as Poco
// exceptions, and then the course folder stays as it was.
void SetDataRootPath(std::string root);
