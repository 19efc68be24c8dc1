#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace scrivo {

// Level 0..100 of a block of 16-bit samples: the mean absolute amplitude as a share of
// full scale, times 500, capped at 100 (one fifth of full scale already reads 100).
int computeAudioLevel(const int16_t* pcm, int samples);

// The microphone level that the floating toolbar shows, published through the
// toolbar's 1024-byte shared memory "voluMem": decimal text with its zero byte at
// offset 0, nothing else touched.
class VolumeMemory {
public:
    static constexpr const char* kName = "voluMem";
    static constexpr size_t kSize = 1024;

    // A mapped view of the shared memory, as the platform's named shared memory gives it.
    class Region {
    public:
        virtual ~Region() = default;
        virtual bool write(size_t offset, const void* bytes, size_t count) = 0;
    };
    // Opens an existing shared memory by name; null when nobody created it.
    using Opener = std::function<std::unique_ptr<Region>(const std::string& name)>;
    static void setOpener(Opener opener);

    // Opens "voluMem" when it exists; without it levels are computed but not published.
    VolumeMemory();
    bool isOpen() const { return region_ != nullptr; }
    void publish(int level);
    void close() { region_.reset(); }

private:
    std::unique_ptr<Region> region_;
};

}  // namespace scrivo
