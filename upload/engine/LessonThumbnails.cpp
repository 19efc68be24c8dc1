// A lesson's small files before its registration: every slide thumbnail
// still to send (its progress kept in "vad/temp.json"), the thumbnail list,
// the caption text and a cover made from the first thumbnail.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "common/log/Log.h"
#include "upload/engine/LessonFiles.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/fileupload.h"

namespace {

constexpr int kListFailed = 29;
constexpr int kCoverWidth = 266;
constexpr int kCoverHeight = 156;

// A thumbnail's name must stay inside the lesson's "vad" folder.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The cover: the picture resampled to 266 x 156 and saved as PNG. PNG goes
// through libpng: OpenCV's own codecs would load hundreds of libraries at
// every start of the program.
int MakeCover(const std::string& picture, const std::string& cover) {
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (png_image_begin_read_from_file(&in, picture.c_str()) != 0) {
        in.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(in));
        if (png_image_finish_read(&in, nullptr, pixels.data(), 0, nullptr) == 0) {
            pixels.clear();
        }
    }
    png_image_free(&in);
    if (pixels.empty()) {
        Log::Error("load  ", cover, "err", 0);
        return kListFailed;
    }
    const cv::Mat image(static_cast<int>(in.height), static_cast<int>(in.width), CV_8UC4, pixels.data());
    cv::Mat resized;
    cv::resize(image, resized, cv::Size(kCoverWidth, kCoverHeight), 0, 0, cv::INTER_LINEAR);
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = kCoverWidth;
    out.height = kCoverHeight;
    out.format = PNG_FORMAT_RGBA;
    const bool saved = png_image_write_to_file(&out, cover.c_str(), 0, resized.data,
                                               static_cast<png_int_32>(resized.step), nullptr) != 0;
    png_image_free(&out);
    if (!saved) {
        Log::Error("compress  ", cover, "err", 0);
        return kListFailed;
    }
    return 0;
}

}  // namespace

int fileupload::UploadLessonFiles(UploadTaskInfo* job, std::string* vadUrl, std::string* textUrl,
                                  std::string* thumbnailUrl) {
    const std::string vad = JoinPath(job->path, "vad");
    const std::string source = JoinPath(vad, "vad.json");
    const std::string list = JoinPath(vad, "temp.json");
    std::int64_t ignored = 0;
    if (!QueryFileSize(list, &ignored)) {
        std::error_code error;
        std::filesystem::copy_file(source, list, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            return kListFailed;
        }
    }
    std::list<ThumbRecord> entries;
    ReadThumbRecords(list, entries);
    if (entries.empty()) {
        vadUrl->clear();
        textUrl->clear();
        thumbnailUrl->clear();
        return 0;
    }
    const bool firstValid = PlainFileName(entries.front().thumbname);
    const std::string first = firstValid ? JoinPath(vad, entries.front().thumbname) : "";
    const bool hasFirst = firstValid && QueryFileSize(first, &ignored);
    // The progress figure per thumbnail only keeps the reports moving.
    std::mt19937 random{std::random_device{}()};
    const int base = hasFirst ? 1 : 0;
    std::uniform_int_distribution<int> draw(base - 10000, base + 10000);
    const auto upload = [this, job](const std::string& file, std::string* url, std::string* contextId) {
        const UploadParams none;
        std::string etag;
        const int r = UploadSingleFile(job, &none, &etag, &file, url, contextId);
        if (r != 0) {
            Log::Error("upload ", file, "err", r);
        }
        return r;
    };

    const int count = static_cast<int>(entries.size());
    int i = 0;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry, ++i) {
        if (!entry->url.empty()) {
            continue;
        }
        if (!PlainFileName(entry->thumbname)) {
            Log::Error("thumbnail name refused: ", entry->thumbname);
            continue;
        }
        const std::string file = JoinPath(vad, entry->thumbname);
        if (!QueryFileSize(file, &ignored)) {
            continue;
        }
        std::string url;
        std::string contextId;
        if (const int r = upload(file, &url, &contextId); r != 0) {
            WriteThumbnailList(list, entries);
            return r;
        }
        ReportProgress(job->path, static_cast<int>(static_cast<double>(i) / count * 100), draw(random) * i);
        entry->url = url;
        entry->contextId = contextId;
    }
    WriteThumbnailList(list, entries);

    std::string contextId;
    if (const int r = upload(list, vadUrl, &contextId); r != 0) {
        return r;
    }
    const std::string text = JoinPath(job->path, "text.txt");
    std::int64_t textBytes = 0;
    if (QueryFileSize(text, &textBytes) && textBytes != 0) {
        if (const int r = upload(text, textUrl, &contextId); r != 0) {
            return r;
        }
    }
    if (hasFirst) {
        const std::string cover = JoinPath(vad, "Main.png");
        if (const int r = MakeCover(first, cover); r != 0) {
            return r;
        }
        if (const int r = upload(cover, thumbnailUrl, &contextId); r != 0) {
            return r;
        }
    }
    return 0;
}
