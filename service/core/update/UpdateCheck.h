#pragma once

#include <cstddef>
#include <string>

// The question "is there a new version?", asked of the update-check library
// "libyxo.so" in the "update" folder under the program's folder. The
// library is loaded for each question and unloaded right after it.

constexpr std::size_t kUpdateInfoSize = 10240;

// The library's answer: {"hasUpdate": bool, "enforce": bool, ...}.
struct UpdateInfo {
    bool hasUpdate = false;
    bool enforce = false;
};

// Fills the caller's zeroed buffer of kUpdateInfoSize bytes with the
// library's zero-terminated JSON answer: 0 when it answered, -1 when the
// library or its function is missing or it reported a failure (logged).
int QueryUpdateInfo(char* buffer);

// Reads "enforce", then "hasUpdate" of the answer text (JSON booleans, or
// other values by the JSON library's conversion). Throws when the text is
// no JSON object or a member is missing or not convertible.
UpdateInfo ParseUpdateInfo(const std::string& text);
// Only "hasUpdate", for the silent updater.
bool ParseHasUpdate(const std::string& text);

// The daily window in which the silent updater may start: "HH:MM" texts
// turned into minutes of the day (digits read like atoi, 0 without any);
// throws std::out_of_range for a text shorter than 3 characters.
int MinutesOfDay(const std::string& hhmm);
// start < end: start <= now <= end; otherwise the window passes midnight
// (start == end: the whole day).
bool InUpdateWindow(int start, int end, int now);
