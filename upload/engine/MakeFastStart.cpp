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

namespace {

constexpr std::uint64_t kCopyBufferBytes = 33554432;

const char* const kTopLevelTypes[] = {"ftyp", "free", "junk", "mdat", "moov", "pnot", "skip", "wide", "PICT", "uuid"};

// The containers that lead from the moov atom to the sample tables.
const char* const kTablePath[] = {"trak", "mdia", "minf", "stbl"};

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t Be64(const std::uint8_t* p) { return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4); }

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 3; i >= 0; --i, v >>= 8) {
        p[i] = static_cast<std::uint8_t>(v);
    }
}

void PutBe64(std::uint8_t* p, std::uint64_t v) {
    PutBe32(p, static_cast<std::uint32_t>(v >> 32));
    PutBe32(p + 4, static_cast<std::uint32_t>(v));
}

bool IsType(const std::uint8_t* p, const char* type) { return std::memcmp(p, type, 4) == 0; }

bool IsTopLevelType(const std::uint8_t* type) {
    return std::any_of(std::begin(kTopLevelTypes), std::end(kTopLevelTypes),
                       [type](const char* t) { return IsType(type, t); });
}

// Adds `shift` to every entry of one stco or co64 atom (data at `body`, the
// atom's bytes after its header, `bodySize` long). False, with the
// message printed, when the table does not fit its atom or an offset would
// no longer fit its field.
bool PatchTable(std::uint8_t* body, std::uint64_t bodySize, bool wide, std::uint64_t shift) {
    std::printf(wide ? " patching co64 atom...\n" : " patching stco atom...\n");
    if (bodySize < 8) {
        std::printf(" bad atom size\n");
        return false;
    }
    const std::uint64_t count = Be32(body + 4);
    const std::uint64_t entryBytes = wide ? 8 : 4;
    if (count * entryBytes > bodySize - 8) {
        std::printf(" bad atom size/element count\n");
        return false;
    }
    std::uint8_t* entries = body + 8;
    // Check every entry before changing any, so a refusal leaves no half-patched table behind.
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint64_t offset = wide ? Be64(entries + j * 8) : Be32(entries + j * 4);
        const std::uint64_t limit = wide ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFull;
        if (offset > limit - shift) {
            std::printf(wide ? " co64 offset would overflow after moving the moov atom\n"
                             : " stco offset would overflow 32 bits after moving the moov atom\n");
            return false;
        }
    }
    for (std::uint64_t j = 0; j < count; ++j) {
        if (wide) {
            PutBe64(entries + j * 8, Be64(entries + j * 8) + shift);
        } else {
            PutBe32(entries + j * 4, static_cast<std::uint32_t>(Be32(entries + j * 4) + shift));
        }
    }
    return true;
}

// Walks the atoms in [begin, end) of the moov atom at `depth` of the path
// to the sample tables, patching the tables found at its end.
bool PatchAtoms(std::uint8_t* data, std::uint64_t begin, std::uint64_t end, int depth, std::uint64_t shift) {
    std::uint64_t pos = begin;
    while (end - pos >= 8) {
        std::uint64_t size = Be32(data + pos);
        std::uint64_t header = 8;
        if (size == 1) {
            if (end - pos < 16) {
                std::printf(" bad atom size\n");
                return false;
            }
            size = Be64(data + pos + 8);
            header = 16;
        } else if (size == 0) {
            size = end - pos;  // runs to the end of its parent
        }
        if (size < header || size > end - pos) {
            std::printf(" bad atom size\n");
            return false;
        }
        const std::uint8_t* type = data + pos + 4;
        if (depth == static_cast<int>(std::size(kTablePath))) {
            if (IsType(type, "stco") || IsType(type, "co64")) {
                if (!PatchTable(data + pos + header, size - header, IsType(type, "co64"), shift)) {
                    return false;
                }
            }
        } else if (IsType(type, kTablePath[depth])) {
            if (!PatchAtoms(data, pos + header, pos + size, depth + 1, shift)) {
                return false;
            }
        }
        pos += size;
    }
    return true;
}

// The output's temp file: created beside it, removed unless committed.
class TempOutput {
public:
    explicit TempOutput(const std::string& output) : _output(output) {
        static std::atomic<unsigned> counter{0};
        _path = output + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            _file.reset(fdopen(fd, "wb"));
            if (!_file) {
                ::close(fd);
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

int Fail(const std::string& path) {
    std::perror(path.c_str());
    return 1;
}

}  // namespace

int MakeFastStart(std::string input, std::string output) {
    if (input == output) {
        std::fprintf(stderr, "input and output files need to be different\n");
        return 1;
    }
    File in(std::fopen(input.c_str(), "rb"), &std::fclose);
    if (!in) {
        return Fail(input);
    }
    if (fseeko(in.get(), 0, SEEK_END) != 0) {
        return Fail(input);
    }
    const off_t fileSize = ftello(in.get());
    if (fileSize < 0 || fseeko(in.get(), 0, SEEK_SET) != 0) {
        return Fail(input);
    }

    // Walk the top-level atoms; keep the last ftyp and note the last atom.
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(fileSize);
    std::vector<std::uint8_t> ftyp;
    std::uint64_t start = 0;  // just after the kept ftyp atom
    std::uint8_t lastType[4] = {};
    std::uint64_t lastOffset = 0;
    std::uint64_t lastSize = 0;  // 0 when the last atom's size is unusable
    std::uint64_t pos = 0;
    try {
        while (fileBytes - pos >= 8) {
            std::uint8_t header[16];
            if (std::fread(header, 1, 8, in.get()) != 8) {
                return Fail(input);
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
                if (size > fileBytes - pos) {
                    std::printf(" bad atom size\n");
                    return 1;
                }
                ftyp.assign(size, 0);
                std::memcpy(ftyp.data(), header, headerBytes);
                if (std::fread(ftyp.data() + headerBytes, 1, size - headerBytes, in.get()) != size - headerBytes) {
                    return Fail(input);
                }
                start = pos + size;
            } else if (!IsTopLevelType(header + 4)) {
                std::printf("encountered non-QT top-level atom (is this a QuickTime file?)\n");
                break;
            }
            if (size >= fileBytes - pos) {
                break;  // the end of the file
            }
            pos += size;
            if (fseeko(in.get(), static_cast<off_t>(pos), SEEK_SET) != 0) {
                return Fail(input);
            }
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }

    if (!IsType(lastType, "moov")) {
        std::printf("last atom in file was not a moov atom\n");
        return 1;
    }
    const std::uint64_t moovOffset = lastOffset;
    const std::uint64_t moovSize = lastSize;
    if (moovSize < 8 || moovSize > fileBytes - moovOffset) {
        std::printf(" bad atom size\n");
        return 1;
    }
    std::vector<std::uint8_t> moov;
    try {
        moov.assign(moovSize, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (fseeko(in.get(), static_cast<off_t>(moovOffset), SEEK_SET) != 0 ||
        std::fread(moov.data(), 1, moovSize, in.get()) != moovSize) {
        return Fail(input);
    }
    const std::uint64_t moovHeader = Be32(moov.data()) == 1 ? 16 : 8;
    if (moovSize < moovHeader) {
        std::printf(" bad atom size\n");
        return 1;
    }
    if (moovSize >= moovHeader + 8 && IsType(moov.data() + moovHeader + 4, "cmov")) {
        std::printf("this utility does not support compressed moov atoms yet\n");
        return 1;
    }
    if (!PatchAtoms(moov.data(), moovHeader, moovSize, 0, moovSize)) {
        return 1;
    }

    const std::uint64_t copyFrom = !ftyp.empty() && start > 0 ? start : 0;
    std::uint64_t remaining = moovOffset > copyFrom ? moovOffset - copyFrom : 0;
    if (fseeko(in.get(), static_cast<off_t>(copyFrom), SEEK_SET) != 0) {
        return Fail(input);
    }
    TempOutput out(output);
    if (out.file() == nullptr) {
        return Fail(output);
    }
    if (!ftyp.empty()) {
        std::printf(" writing ftyp atom...\n");
        if (std::fwrite(ftyp.data(), 1, ftyp.size(), out.file()) != ftyp.size()) {
            return Fail(output);
        }
    }
    std::printf(" writing moov atom...\n");
    if (std::fwrite(moov.data(), 1, moov.size(), out.file()) != moov.size()) {
        return Fail(output);
    }
    const std::uint64_t bufferBytes = std::min(remaining, kCopyBufferBytes);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(bufferBytes, 1)]);
    if (!buffer) {
        std::printf("could not allocate %d bytes for copy_buffer\n", static_cast<int>(bufferBytes));
        return 1;
    }
    std::printf(" copying rest of file...\n");
    while (remaining > 0) {
        const std::size_t block = static_cast<std::size_t>(std::min(remaining, bufferBytes));
        if (std::fread(buffer.get(), 1, block, in.get()) != block) {
            return Fail(input);
        }
        if (std::fwrite(buffer.get(), 1, block, out.file()) != block) {
            return Fail(output);
        }
        remaining -= block;
    }
    in.reset();
    if (!out.commit()) {
        return Fail(output);
    }
    std::remove(input.c_str());
    return 0;
}
