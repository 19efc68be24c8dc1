#include "service/speech/FileSinkEngine.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/log/LogFront.h"

FileSinkEngine::FileSinkEngine(const std::string& path, int kind) : _kind(kind) {
    _file = std::fopen(path.c_str(), "ab");
    if (_file == nullptr) Log::Error("audio sink cannot open ", path, ": ", std::strerror(errno));
}

FileSinkEngine::~FileSinkEngine() { Close(); }

int FileSinkEngine::SendAudio(const std::uint8_t* bytes, int length) {
    std::lock_guard lock(_mutex);
    if (_file == nullptr) throw std::runtime_error("the audio sink is closed");
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(length), _file) != static_cast<std::size_t>(length) ||
        std::fflush(_file) != 0) {
        throw std::runtime_error(std::string("audio sink write: ") + std::strerror(errno));
    }
    return length;
}

void FileSinkEngine::Close() {
    std::lock_guard lock(_mutex);
    if (_file != nullptr) std::fclose(_file);
    _file = nullptr;
}

std::unique_ptr<SpeechEngine> FileSinkConnector::Connect(int, const std::vector<int>&, int, const std::string&) {
    auto engine = std::make_unique<FileSinkEngine>(_path, _kind);
    if (!engine->IsOpen()) return nullptr;
    return engine;
}
