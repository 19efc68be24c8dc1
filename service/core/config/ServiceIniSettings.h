#pragma once

#include <string>

// The Logger block of the service's ini file.
struct LoggerSettings {
    std::string File;   // at most 255 bytes
    std::string Title;  // at most 35 bytes
    // Level mask: 2 errors, 4 warnings, 8 information, 16 verbose, 32 debug;
    // without a setting, the logger's own default.
    int Level = 7;
};

// The Record block: the video encoder options handed to the recorder.
struct RecordSettings {
    int Fps = 0;
    float Scale = 0;
    float BitRate = 0;
    int BFrames = 0;
    int GopSize = 0;
    int BitRateControl = 0;
    std::string Profile;  // at most 32 bytes
    std::string Tune;     // at most 34 bytes
};

// The service's settings from "vlm.ini" (or "vlmHigh.ini" with `high`) in
// the program's folder, read once by the constructor; a key that is missing
// or empty leaves its field as it was. Numbers read like atoi / atof.
class ServiceIniSettings {
public:
    explicit ServiceIniSettings(bool high);

    void Load(bool high);
    void LoadLogger(bool high);
    void LoadRecord(bool high);

    LoggerSettings GetLoggerSettings() const { return _logger; }
    RecordSettings GetRecordSettings() const { return _record; }

private:
    LoggerSettings _logger;
    RecordSettings _record;
    std::string _folder;
};
