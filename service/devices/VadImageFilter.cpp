#include "service/devices/VadImageFilter.h"

#include <Poco/JSON/Object.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/log/LogFront.h"
#include "service/devices/VadJsonFile.h"

namespace {

std::string VadFolder(const std::string& coursePath) { return coursePath + "/vad/"; }

bool FileExists(const std::string& path) { return std::ifstream(path).is_open(); }

void DeletePicture(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// A line is a record when it holds the three members with the right types.
std::optional<VadImageFilter::ThumbRecord> RecordOf(const Poco::JSON::Object& object) {
    if (!object.has("thumbname") || !object.has("time") || !object.has("imageType")) return std::nullopt;
    VadImageFilter::ThumbRecord record;
    record.thumbname = object.getValue<std::string>("thumbname");
    record.time = object.getValue<int>("time");
    record.imageType = object.getValue<std::string>("imageType");
    if (object.has("index")) record.index = object.getValue<int>("index");
    return record;
}

std::vector<VadImageFilter::ThumbRecord> ReadVadJson(const std::string& coursePath, const VadJsonFile& list) {
    std::vector<VadImageFilter::ThumbRecord> records;
    for (const VadJsonFile::Line& line : list.Read()) {
        if (!line.object) {
            Log::Warning("readVadJson err: msg not a JSON object: ", line.text.substr(0, 200));
            return {};
        }
        try {
            if (auto record = RecordOf(*line.object)) records.push_back(std::move(*record));
        } catch (const Poco::Exception& error) {
            Log::Warning("readVadJson err: msg ", error.displayText());
            return {};
        }
    }
    std::erase_if(records, [&](const auto& record) { return !FileExists(VadFolder(coursePath) + record.thumbname); });
    return records;
}

}  // namespace

std::vector<VadImageFilter::ThumbRecord> VadImageFilter::LoadThumbnailList(const std::string& coursePath) {
    const VadJsonFile list(VadFolder(coursePath) + "vad.json");
    if (list.Exists()) return ReadVadJson(coursePath, list);
    std::vector<ThumbRecord> records;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(coursePath, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error)) continue;
        if (name.find("png") != std::string::npos || name.find("jpg") != std::string::npos) {
            records.push_back(ThumbRecord{name, 0, {}, std::nullopt});
        }
    }
    return records;
}

std::optional<std::uint64_t> VadImageFilter::ComputeImageHash(const std::string& path) {
    const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    if (picture.empty()) return std::nullopt;
    cv::Mat small, grey, real, dct;
    cv::resize(picture, small, cv::Size(8, 8), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(real, CV_32F, 1, 0);
    cv::dct(real, dct);
    const float mean = static_cast<float>(cv::mean(dct)[0]);
    std::uint64_t hash = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            if (dct.at<float>(row, column) >= mean) hash |= std::uint64_t{1} << (8 * row + column);
        }
    }
    return hash;
}

bool VadImageFilter::IsNearDuplicate(const std::string& first, const std::string& second, int threshold) {
    const auto a = ComputeImageHash(first);
    const auto b = ComputeImageHash(second);
    if (!a || !b) {
        Log::Warning("compare exception: cannot read ", a ? second : first);
        return false;
    }
    return std::popcount(*a ^ *b) <= threshold;
}

void VadImageFilter::FilterNearDuplicates(std::string coursePath) {
    std::lock_guard<std::mutex> guard(_lock);
    std::vector<ThumbRecord> records = LoadThumbnailList(coursePath);
    if (records.empty()) {
        Log::Info("empty path, no files need compare!");
        return;
    }
    Log::Info("comapar near png");
    if (records.size() < 2) return;
    Log::Info("parse picture type");
    const ThumbRecord last = records.back();
    const ThumbRecord prev = records[records.size() - 2];
    const std::string lastPath = VadFolder(coursePath) + last.thumbname;
    const std::string prevPath = VadFolder(coursePath) + prev.thumbname;

    // What the rewrite does: the line of the deleted picture goes, the
    // surviving newer screen picture may take the older one's time, and
    // lines whose pictures are gone leave the list.
    std::string removed;
    std::optional<int> retime;
    const VadJsonFile list(VadFolder(coursePath) + "vad.json");
    auto rewrite = [&](const char* begin, const char* end) {
        Log::Info(begin);
        list.Rewrite([&](std::vector<VadJsonFile::Line>& lines) {
            std::erase_if(lines, [&](const VadJsonFile::Line& line) {
                if (!line.object || !line.object->has("thumbname")) return false;
                const std::string name = line.object->optValue<std::string>("thumbname", "");
                return name == removed || !FileExists(VadFolder(coursePath) + name);
            });
            if (!retime) return;
            for (VadJsonFile::Line& line : lines) {
                if (line.object && line.object->optValue<std::string>("thumbname", "") == last.thumbname) {
                    line.object->set("time", *retime);
                }
            }
        });
        Log::Info(end);
    };

    const bool mixed = _pptExists && ((last.imageType == "vad" && prev.imageType == "ppt") ||
                                      (last.imageType == "ppt" && prev.imageType == "vad"));
    if (!mixed && last.imageType == "ppt" && prev.imageType == "ppt") {
        Log::Info("compare img1:", lastPath, ", img2:", prevPath);
        const bool sameSlide = last.index && prev.index && *last.index == *prev.index;
        // Two slide pictures count as one only when they are the same
        // slide or all but identical, whatever the settings say.
        if (sameSlide || IsNearDuplicate(lastPath, prevPath, 1)) {
            Log::Info("remove png", lastPath);
            DeletePicture(lastPath);
            removed = last.thumbname;
        }
        rewrite("begin write file", "end write file");
        return;
    }
    if (!IsNearDuplicate(lastPath, prevPath, mixed ? _pptVadThreshold : _vadThreshold)) return;
    if (mixed && last.imageType == "vad") {
        Log::Info("remove vad png", lastPath);
        DeletePicture(lastPath);
        removed = last.thumbname;
    } else if (mixed) {
        Log::Info("remove PPT png", prevPath);
        DeletePicture(prevPath);
        removed = prev.thumbname;
    } else {
        Log::Info("remove !existPpt png", prevPath);
        DeletePicture(prevPath);
        removed = prev.thumbname;
        retime = prev.time;
    }
    rewrite("begin write file2", "end write file2");
}
