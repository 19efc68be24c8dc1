#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "service/speech/SpeechEngine.h"

// An engine that appends every frame to a file: the captions run end to end
// without a speech service, and what would have reached one can be read back.
// It counts as the engine kind it is given.
class FileSinkEngine : public SpeechEngine {
public:
    // Opens (creates or appends to) the file; IsOpen tells.
    FileSinkEngine(const std::string& path, int kind);
    ~FileSinkEngine() override;

    bool IsOpen() const { return _file != nullptr; }
    int Kind() const override { return _kind; }
    // The bytes written; a write error throws std::runtime_error.
    int SendAudio(const std::uint8_t* bytes, int length) override;
    void Close() override;

private:
    const int _kind;
    std::mutex _mutex;  // guards _file
    std::FILE* _file = nullptr;
};

// Connects a FileSinkEngine on the file, whatever the preference list says.
class FileSinkConnector : public EngineConnector {
public:
    FileSinkConnector(std::string path, int kind) : _path(std::move(path)), _kind(kind) {}

    std::unique_ptr<SpeechEngine> Connect(int kind, const std::vector<int>& preference, int language,
                                          const std::string& hotWordId) override;
    // 1 for its own kind, else 0.
    int CheckEngine(int kind) override { return kind == _kind ? 1 : 0; }

private:
    const std::string _path;
    const int _kind;
};
