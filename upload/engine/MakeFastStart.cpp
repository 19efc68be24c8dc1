#include "upload/engine/MakeFastStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/UniqueFd.h"
#include "upload/engine/Mp4SampleTables.h"

namespace {

using mp4::Be32;
using mp4::Be64;
using mp4::IsType;

// The copy goes to the disk in blocks of this size.
constexpr std::uint64_t kCopyBlockBytes = 32 << 20;
// How many blocks may be on their way to the disk while the next is copied.
constexpr std::uint64_t kBlocksInFlight = 2;
// How much of each track's first and last sample the read-back compares.
constexpr std::uint64_t kCheckedSampleBytes = 4096;

const char* const kTopLevelTypes[] = {"ftyp", "free", "junk", "mdat", "moov", "pnot", "skip", "wide", "PICT", "uuid"};

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

bool IsTopLevelType(const std::uint8_t* type) {
    return std::any_of(std::begin(kTopLevelTypes), std::end(kTopLevelTypes),
                       [type](const char* t) { return IsType(type, t); });
}

// Prints each step and failure on standard output and keeps the last
// failure for the caller.
class Report {
public:
    explicit Report(std::string* reason) : _reason(reason) {}

    void Step(const char* text) const { std::printf(" %s\n", text); }

    int Fail(const std::string& text, bool indented = true) const {
        std::printf(indented ? " %s\n" : "%s\n", text.c_str());
        Keep(text);
        return 1;
    }

    // A system error on the file, through perror.
    int FailOn(const std::string& path) const {
        const int error = errno;
        std::perror(path.c_str());
        Keep(path + ": " + std::strerror(error));
        return 1;
    }

    void Keep(const std::string& text) const {
        if (_reason != nullptr) {
            *_reason = text;
        }
    }

private:
    std::string* _reason;
};

// Adds `shift` to every entry of one stco or co64 table. False, with the
// message given, when the table does not fit its atom or an offset would
// no longer fit its field.
bool PatchTable(std::vector<std::uint8_t>& moov, const mp4::Atom& table, std::uint64_t shift, const Report& report) {
    const bool wide = IsType(moov.data() + table.offset + 4, "co64");
    report.Step(wide ? "patching co64 atom..." : "patching stco atom...");
    std::vector<std::uint64_t> offsets;
    if (table.size < table.header + 8) {
        report.Fail("bad atom size");
        return false;
    }
    if (!mp4::ReadChunkOffsets(moov, table, offsets)) {
        report.Fail("bad atom size/element count");
        return false;
    }
    const std::uint64_t limit = wide ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull;
    // Check every entry before changing any, so a refusal leaves no half-patched table behind.
    for (std::uint64_t offset : offsets) {
        if (offset > limit - shift) {
            report.Fail(wide ? "co64 offset would overflow after moving the moov atom"
                             : "stco offset would overflow 32 bits after moving the moov atom");
            return false;
        }
    }
    std::uint8_t* entries = moov.data() + table.offset + table.header + 8;
    for (std::size_t j = 0; j < offsets.size(); ++j) {
        if (wide) {
            mp4::PutBe64(entries + j * 8, offsets[j] + shift);
        } else {
            mp4::PutBe32(entries + j * 4, static_cast<std::uint32_t>(offsets[j] + shift));
        }
    }
    return true;
}

// A chunk offset table that stands outside trak/mdia/minf/stbl, where a
// player may still find it: its type, a size that fits the moov atom and an
// entry count that fits the size. The tables of the tracks are skipped.
bool HasStrayTable(const std::vector<std::uint8_t>& moov, const std::vector<mp4::TrackTables>& tracks) {
    std::vector<mp4::Atom> known;
    for (const mp4::TrackTables& track : tracks) {
        known.insert(known.end(), track.chunkOffsets.begin(), track.chunkOffsets.end());
    }
    for (std::uint64_t at = 4; at + 4 <= moov.size(); ++at) {
        const std::uint8_t* type = moov.data() + at;
        if (!IsType(type, "stco") && !IsType(type, "co64")) {
            continue;
        }
        const std::uint64_t begin = at - 4;
        const bool inKnown = std::any_of(known.begin(), known.end(), [begin](const mp4::Atom& a) {
            return begin >= a.offset && begin < a.offset + a.size;
        });
        if (inKnown) {
            continue;
        }
        const std::uint64_t size = Be32(moov.data() + begin);
        const std::uint64_t entryBytes = IsType(type, "co64") ? 8 : 4;
        if (size >= 16 && size <= moov.size() - begin && (size - 16) / entryBytes >= Be32(moov.data() + at + 8)) {
            return true;
        }
    }
    return false;
}

// Reads up to `length` bytes at `offset`; false when they are not all there.
bool ReadAt(FILE* file, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) {
    out.assign(length, 0);
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out.data(), 1, length, file) == length;
}

enum class CopyResult { Done, ReadFailed, WriteFailed, NoMemory };

// Copies `length` bytes at `from` of `in` to `to` of `out`, in the kernel where it can
// (no trip through a buffer of ours). Each block is sent to the disk as soon as it
// is written; once kBlocksInFlight more are written, it is waited for and leaves the
// page cache. So the copy never piles up dirty pages that the kernel would throttle
// it for and that the closing fsync would have to write all at once, while the disk
// always has the next blocks to write. errno tells what failed.
CopyResult CopyRange(int in, std::uint64_t from, int out, std::uint64_t to, std::uint64_t length) {
    std::unique_ptr<std::uint8_t[]> buffer;  // only where the kernel cannot copy
    bool inKernel = true;
    std::uint64_t written = 0;
    while (written < length) {
        const std::size_t block = static_cast<std::size_t>(std::min(length - written, kCopyBlockBytes));
        std::size_t done = 0;
        while (done < block) {
            auto inAt = static_cast<off_t>(from + written + done);
            auto outAt = static_cast<off_t>(to + written + done);
            ssize_t n = -1;
            if (inKernel) {
                n = copy_file_range(in, &inAt, out, &outAt, block - done, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    inKernel = false;  // another file system, or none that can: through memory
                    continue;
                }
                if (n < 0 && errno != EINTR) {
                    return CopyResult::WriteFailed;
                }
                if (n == 0) {
                    errno = EIO;  // the input ended early
                    return CopyResult::ReadFailed;
                }
            } else {
                if (!buffer) {
                    buffer.reset(new (std::nothrow) std::uint8_t[kCopyBlockBytes]);
                    if (!buffer) {
                        return CopyResult::NoMemory;
                    }
                }
                n = pread(in, buffer.get(), block - done, inAt);
                if (n == 0) {
                    errno = EIO;
                }
                if (n <= 0) {
                    if (n < 0 && errno == EINTR) {
                        continue;
                    }
                    return CopyResult::ReadFailed;
                }
                for (ssize_t put = 0; put < n;) {
                    const ssize_t w = pwrite(out, buffer.get() + put, static_cast<std::size_t>(n - put), outAt + put);
                    if (w < 0 && errno != EINTR) {
                        return CopyResult::WriteFailed;
                    }
                    put += std::max<ssize_t>(w, 0);
                }
            }
            done += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        }
        const auto blockAt = static_cast<off_t>(to + written);
        sync_file_range(out, blockAt, static_cast<off_t>(block), SYNC_FILE_RANGE_WRITE);
        if (written >= kBlocksInFlight * kCopyBlockBytes) {
            const off_t before = blockAt - static_cast<off_t>(kBlocksInFlight * kCopyBlockBytes);
            sync_file_range(out, before, static_cast<off_t>(kCopyBlockBytes),
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            posix_fadvise(out, before, static_cast<off_t>(kCopyBlockBytes), POSIX_FADV_DONTNEED);
        }
        written += block;
    }
    return CopyResult::Done;
}

// The output's temp file: created beside it, removed unless committed.
class TempOutput {
public:
    explicit TempOutput(const std::string& output) : _output(output) {
        static std::atomic<unsigned> counter{0};
        _path = output + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        platform::UniqueFd fd(::open(_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) {
            _file.reset(fdopen(fd.get(), "w+b"));
            if (_file) {
                fd.release();
            }
        }
    }
    ~TempOutput() {
        if (!_committed) {
            _file.reset();
            std::remove(_path.c_str());
        }
    }
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    FILE* file() const { return _file.get(); }

    // Makes the written file the output, on disk before the input goes.
    bool commit() {
        if (std::fflush(_file.get()) != 0 || fsync(fileno(_file.get())) != 0 || std::fclose(_file.release()) != 0 ||
            std::rename(_path.c_str(), _output.c_str()) != 0) {
            return false;
        }
        _committed = true;
        return true;
    }

private:
    std::string _output;
    std::string _path;
    File _file{nullptr, &std::fclose};
    bool _committed = false;
};

}  // namespace

int MakeFastStart(std::string input, std::string output, std::string* reason) {
    const Report report(reason);
    if (input == output) {
        std::fprintf(stderr, "input and output files need to be different\n");
        report.Keep("input and output files need to be different");
        return 1;
    }
    File in(std::fopen(input.c_str(), "rb"), &std::fclose);
    if (!in) {
        return report.FailOn(input);
    }
    if (fseeko(in.get(), 0, SEEK_END) != 0) {
        return report.FailOn(input);
    }
    const off_t fileSize = ftello(in.get());
    if (fileSize < 0 || fseeko(in.get(), 0, SEEK_SET) != 0) {
        return report.FailOn(input);
    }

    // Walk the top-level atoms; keep the ftyp and note the last atom.
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(fileSize);
    std::vector<std::uint8_t> ftyp;
    std::uint8_t lastType[4] = {};
    std::uint64_t lastOffset = 0;
    std::uint64_t lastSize = 0;  // 0 when the last atom's size is unusable
    std::uint64_t pos = 0;
    try {
        while (fileBytes - pos >= 8) {
            std::uint8_t header[16];
            if (std::fread(header, 1, 8, in.get()) != 8) {
                return report.FailOn(input);
            }
            std::uint64_t size = Be32(header);
            std::uint64_t headerBytes = 8;
            std::memcpy(lastType, header + 4, 4);
            lastOffset = pos;
            lastSize = 0;
            if (size == 1) {
                if (std::fread(header + 8, 1, 8, in.get()) != 8) {
                    break;
                }
                size = Be64(header + 8);
                headerBytes = 16;
            } else if (size == 0) {
                size = fileBytes - pos;  // the atom runs to the end of the file
            }
            if (size < headerBytes) {
                break;
            }
            lastSize = size;
            if (IsType(header + 4, "ftyp")) {
                // The output starts with the ftyp atom and the chunk offsets
                // move by the moov atom's size only, so nothing may stand
                // before it.
                if (pos != 0) {
                    return report.Fail("ftyp atom is not the first atom in file", false);
                }
                if (size > fileBytes - pos) {
                    return report.Fail("bad atom size");
                }
                ftyp.assign(size, 0);
                std::memcpy(ftyp.data(), header, headerBytes);
                if (std::fread(ftyp.data() + headerBytes, 1, size - headerBytes, in.get()) != size - headerBytes) {
                    return report.FailOn(input);
                }
            } else if (!IsTopLevelType(header + 4)) {
                std::printf("encountered non-QT top-level atom (is this a QuickTime file?)\n");
                break;
            }
            if (size >= fileBytes - pos) {
                break;  // the end of the file
            }
            pos += size;
            if (fseeko(in.get(), static_cast<off_t>(pos), SEEK_SET) != 0) {
                return report.FailOn(input);
            }
        }
    } catch (const std::bad_alloc&) {
        return report.Fail("could not allocate the ftyp atom", false);
    }

    if (!IsType(lastType, "moov")) {
        return report.Fail("last atom in file was not a moov atom", false);
    }
    const std::uint64_t moovOffset = lastOffset;
    const std::uint64_t moovSize = lastSize;
    if (moovSize < 8 || moovSize > fileBytes - moovOffset) {
        return report.Fail("bad atom size");
    }
    std::vector<std::uint8_t> moov;
    try {
        moov.assign(moovSize, 0);
    } catch (const std::bad_alloc&) {
        return report.Fail("could not allocate the moov atom", false);
    }
    if (fseeko(in.get(), static_cast<off_t>(moovOffset), SEEK_SET) != 0 ||
        std::fread(moov.data(), 1, moovSize, in.get()) != moovSize) {
        return report.FailOn(input);
    }
    const std::uint64_t moovHeader = Be32(moov.data()) == 1 ? 16 : 8;
    if (moovSize < moovHeader) {
        return report.Fail("bad atom size");
    }
    if (moovSize >= moovHeader + 8 && IsType(moov.data() + moovHeader + 4, "cmov")) {
        return report.Fail("this utility does not support compressed moov atoms yet", false);
    }

    // Every chunk offset table must move: one per track, none elsewhere.
    std::vector<mp4::TrackTables> tracks;
    std::string why;
    if (!mp4::ReadTracks(moov, tracks, why)) {
        return report.Fail(why);
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].chunkOffsets.size() != 1) {
            return report.Fail("track " + std::to_string(t + 1) + " has " +
                               std::to_string(tracks[t].chunkOffsets.size()) + " chunk offset tables");
        }
    }
    if (HasStrayTable(moov, tracks)) {
        return report.Fail("chunk offset table outside the sample tables of a track");
    }
    std::vector<std::vector<mp4::SampleSpan>> inputSamples;
    for (const mp4::TrackTables& track : tracks) {
        inputSamples.push_back(mp4::EdgeSamples(moov, track, kCheckedSampleBytes));
        if (!PatchTable(moov, track.chunkOffsets.front(), moovSize, report)) {
            return 1;
        }
    }

    const std::uint64_t copyFrom = ftyp.size();
    const std::uint64_t rest = moovOffset > copyFrom ? moovOffset - copyFrom : 0;
    TempOutput out(output);
    if (out.file() == nullptr) {
        return report.FailOn(output);
    }
    if (!ftyp.empty()) {
        report.Step("writing ftyp atom...");
        if (std::fwrite(ftyp.data(), 1, ftyp.size(), out.file()) != ftyp.size()) {
            return report.FailOn(output);
        }
    }
    report.Step("writing moov atom...");
    if (std::fwrite(moov.data(), 1, moov.size(), out.file()) != moov.size()) {
        return report.FailOn(output);
    }
    report.Step("copying rest of file...");
    if (std::fflush(out.file()) != 0) {
        return report.FailOn(output);
    }
    const CopyResult copied =
        CopyRange(fileno(in.get()), copyFrom, fileno(out.file()), ftyp.size() + moov.size(), rest);
    if (copied == CopyResult::NoMemory) {
        std::printf("could not allocate %d bytes for copy_buffer\n", static_cast<int>(kCopyBlockBytes));
        report.Keep("could not allocate the copy buffer");
        return 1;
    }
    if (copied != CopyResult::Done) {
        return report.FailOn(copied == CopyResult::ReadFailed ? input : output);
    }

    // The input goes only when the output's tables lead to the same samples.
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const std::vector<mp4::SampleSpan> outputSamples = mp4::EdgeSamples(moov, tracks[t], kCheckedSampleBytes);
        for (std::size_t s = 0; s < inputSamples[t].size(); ++s) {
            const mp4::SampleSpan& a = inputSamples[t][s];
            const mp4::SampleSpan& b = outputSamples[s];
            if (a.length == 0) {
                continue;  // an empty sample has no bytes to compare
            }
            // Media data ends where the moov atom starts; a sample said to
            // lie beyond cannot be carried over.
            const std::uint64_t length = a.offset < moovOffset ? std::min(a.length, moovOffset - a.offset) : 0;
            if (length == 0 || a.length != b.length || !ReadAt(in.get(), a.offset, length, before) ||
                !ReadAt(out.file(), b.offset, length, after) || before != after) {
                return report.Fail("samples of track " + std::to_string(t + 1) + " do not match the input");
            }
        }
    }
    in.reset();
    if (!out.commit()) {
        return report.FailOn(output);
    }
    std::remove(input.c_str());
    return 0;
}
