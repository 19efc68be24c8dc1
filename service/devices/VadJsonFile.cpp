#include "service/devices/VadJsonFile.h"

#include <Poco/JSON/Parser.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/log/LogFront.h"

namespace {

// One lock for every list of the process: the main window's appends come
// from several threads, the rewrites from the filter's.
std::mutex& ListLock() {
    static std::mutex lock;
    return lock;
}

std::string LineText(const Poco::JSON::Object& object) {
    std::ostringstream out;
    object.stringify(out, 0);
    return out.str();
}

std::vector<VadJsonFile::Line> ReadLocked(const std::string& path) {
    std::vector<VadJsonFile::Line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        VadJsonFile::Line line{text, nullptr};
        try {
            line.object = Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
        } catch (const Poco::Exception&) {
        } catch (const std::exception&) {
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

bool VadJsonFile::Exists() const {
    std::error_code error;
    return std::filesystem::is_regular_file(_path, error);
}

bool VadJsonFile::Append(const Poco::JSON::Object& entry) const {
    const std::string text = LineText(entry) + "\n";
    std::lock_guard<std::mutex> guard(ListLock());
    std::ofstream out(_path, std::ios::app | std::ios::binary);
    out << text;
    out.flush();
    if (!out) {
        Log::Warning("vad.json append failed: ", _path);
        return false;
    }
    return true;
}

std::vector<VadJsonFile::Line> VadJsonFile::Read() const {
    std::lock_guard<std::mutex> guard(ListLock());
    return ReadLocked(_path);
}

bool VadJsonFile::Rewrite(const Edit& edit) const {
    std::lock_guard<std::mutex> guard(ListLock());
    if (!Exists()) {
        Log::Info("vad.json not exist!");
        return false;
    }
    std::vector<Line> lines = ReadLocked(_path);
    edit(lines);
    const std::string temp = _path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc | std::ios::binary);
        for (const Line& line : lines) {
            out << (line.object ? LineText(*line.object) : line.text) << '\n';
        }
        out.flush();
        if (!out) {
            Log::Warning("compare picture err: msg cannot write ", temp);
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, _path, error);
    if (error) {
        Log::Warning("compare picture err: msg ", error.message());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
