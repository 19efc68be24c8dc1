#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Removes near-duplicate pictures from the course's "vad" folder while a
// lesson is recorded. After each new picture it compares the two newest
// ones of "vad/vad.json" by a 64-bit DCT hash; when they are close enough
// one file is deleted and its line leaves the list. A slide picture
// ("ppt") is always kept over a screen picture ("vad"); of two screen
// pictures the newer stays under the older one's time.
class VadImageFilter {
public:
    // One line of vad.json.
    struct ThumbRecord {
        std::string thumbname;
        int time = 0;
        std::string imageType;
        std::optional<int> index;
    };

    // The thresholds are UPLOAD_CONFIG "VadThreshold" and "PptVadThreshold",
    // fixed for the filter's life.
    VadImageFilter(int vadThreshold, int pptVadThreshold)
        : _vadThreshold(vadThreshold), _pptVadThreshold(pptVadThreshold) {}

    // One pass over the course folder's list.
    void FilterNearDuplicates(std::string coursePath);
    // A slide show is (or is not) on the screen.
    void SetPptExists(bool exists) { _pptExists = exists; }

    // The records of vad.json whose pictures exist; without a vad.json the
    // pictures ("png" or "jpg" in the name) of the course folder itself,
    // without type or time. Empty after a line that is not a record's JSON.
    static std::vector<ThumbRecord> LoadThumbnailList(const std::string& coursePath);
    // The picture's hash: bit 8 x row + column is set where the DCT of its
    // 8 x 8 grey version is at least the coefficients' mean. Nothing when
    // the picture cannot be read.
    static std::optional<std::uint64_t> ComputeImageHash(const std::string& path);
    // The hashes differ in at most `threshold` bits; false when either
    // picture cannot be read.
    static bool IsNearDuplicate(const std::string& first, const std::string& second, int threshold);

private:
    const int _vadThreshold;
    const int _pptVadThreshold;
    bool _pptExists = false;
    std::mutex _lock;  // held for a whole pass
};
