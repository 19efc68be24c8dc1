#include "upload/engine/Mp4SampleTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mp4 {
namespace {

// The containers that lead from a trak atom to its sample tables.
const char* const kTablePath[] = {"mdia", "minf", "stbl"};

const std::uint8_t* TypeOf(const std::vector<std::uint8_t>& moov, const Atom& atom) {
    return moov.data() + atom.offset + 4;
}

// The atoms in [begin, end) of the buffer. False when one does not fit.
bool Children(const std::vector<std::uint8_t>& moov, std::uint64_t begin, std::uint64_t end, std::vector<Atom>& out) {
    std::uint64_t pos = begin;
    while (end - pos >= 8) {
        std::uint64_t size = Be32(moov.data() + pos);
        std::uint64_t header = 8;
        if (size == 1) {
            if (end - pos < 16) {
                return false;
            }
            size = Be64(moov.data() + pos + 8);
            header = 16;
        } else if (size == 0) {
            size = end - pos;  // runs to the end of its parent
        }
        if (size < header || size > end - pos) {
            return false;
        }
        out.push_back(Atom{pos, size, header});
        pos += size;
    }
    return true;
}

bool Collect(const std::vector<std::uint8_t>& moov, const Atom& parent, std::size_t depth, TrackTables& track) {
    std::vector<Atom> children;
    if (!Children(moov, parent.offset + parent.header, parent.offset + parent.size, children)) {
        return false;
    }
    for (const Atom& child : children) {
        const std::uint8_t* type = TypeOf(moov, child);
        if (depth == std::size(kTablePath)) {
            if (IsType(type, "stco") || IsType(type, "co64")) {
                track.chunkOffsets.push_back(child);
            } else if (IsType(type, "stsz")) {
                track.sampleSizes.push_back(child);
            } else if (IsType(type, "stsc")) {
                track.samplesPerChunk.push_back(child);
            }
        } else if (IsType(type, kTablePath[depth]) && !Collect(moov, child, depth + 1, track)) {
            return false;
        }
    }
    return true;
}

// The body of a full atom (after version and flags) and its length.
struct Body {
    const std::uint8_t* data = nullptr;
    std::uint64_t length = 0;
};

Body FullAtomBody(const std::vector<std::uint8_t>& moov, const Atom& atom) {
    const std::uint64_t skip = atom.header + 4;
    if (atom.size < skip) {
        return {};
    }
    return Body{moov.data() + atom.offset + skip, atom.size - skip};
}

// The sizes of a stsz table: one size for all samples, or one each.
struct SampleSizes {
    std::uint64_t constant = 0;
    std::uint64_t count = 0;
    const std::uint8_t* entries = nullptr;

    std::uint64_t of(std::uint64_t sample) const { return constant != 0 ? constant : Be32(entries + sample * 4); }
};

bool ReadSampleSizes(const std::vector<std::uint8_t>& moov, const TrackTables& track, SampleSizes& out) {
    if (track.sampleSizes.empty()) {
        return false;
    }
    const Body body = FullAtomBody(moov, track.sampleSizes.front());
    if (body.length < 8) {
        return false;
    }
    out.constant = Be32(body.data);
    out.count = Be32(body.data + 4);
    out.entries = body.data + 8;
    return out.count > 0 && (out.constant != 0 || out.count * 4 <= body.length - 8);
}

// The samples of the chunk numbered `chunk` (from 1), by the last stsc
// entry that starts at or before it; 0 when the table does not say.
std::uint64_t SamplesInChunk(const std::vector<std::uint8_t>& moov, const TrackTables& track, std::uint64_t chunk) {
    if (track.samplesPerChunk.empty()) {
        return 0;
    }
    const Body body = FullAtomBody(moov, track.samplesPerChunk.front());
    if (body.length < 4) {
        return 0;
    }
    const std::uint64_t entries = std::min<std::uint64_t>(Be32(body.data), (body.length - 4) / 12);
    std::uint64_t samples = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = body.data + 4 + i * 12;
        if (Be32(entry) > chunk) {
            break;
        }
        samples = Be32(entry + 4);
    }
    return samples;
}

}  // namespace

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

bool ReadTracks(const std::vector<std::uint8_t>& moov, std::vector<TrackTables>& tracks, std::string& reason) {
    const Atom whole{0, moov.size(), Be32(moov.data()) == 1 ? 16u : 8u};
    std::vector<Atom> children;
    bool fits = Children(moov, whole.header, whole.size, children);
    for (const Atom& child : children) {
        if (fits && IsType(TypeOf(moov, child), "trak")) {
            TrackTables track;
            fits = Collect(moov, child, 0, track);
            tracks.push_back(std::move(track));
        }
    }
    if (!fits) {
        reason = "bad atom size";
    }
    return fits;
}

bool ReadChunkOffsets(const std::vector<std::uint8_t>& moov, const Atom& table, std::vector<std::uint64_t>& out) {
    const Body body = FullAtomBody(moov, table);
    if (body.length < 4) {
        return false;
    }
    const bool wide = IsType(TypeOf(moov, table), "co64");
    const std::uint64_t entryBytes = wide ? 8 : 4;
    const std::uint64_t count = Be32(body.data);
    if (count * entryBytes > body.length - 4) {
        return false;
    }
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = body.data + 4 + i * entryBytes;
        out.push_back(wide ? Be64(entry) : Be32(entry));
    }
    return true;
}

std::vector<SampleSpan> EdgeSamples(const std::vector<std::uint8_t>& moov, const TrackTables& track,
                                    std::uint64_t maxLength) {
    std::vector<std::uint64_t> chunks;
    if (track.chunkOffsets.empty() || !ReadChunkOffsets(moov, track.chunkOffsets.front(), chunks) || chunks.empty()) {
        return {};
    }
    SampleSizes sizes;
    const bool sized = ReadSampleSizes(moov, track, sizes);
    SampleSpan first{chunks.front(), sized ? std::min(sizes.of(0), maxLength) : maxLength};
    SampleSpan last{chunks.back(), maxLength};
    const std::uint64_t inLastChunk = SamplesInChunk(moov, track, chunks.size());
    if (sized && inLastChunk >= 1 && inLastChunk <= sizes.count) {
        // The samples before the last one in its chunk lie ahead of it.
        std::uint64_t before = 0;
        if (sizes.constant != 0) {
            before = (inLastChunk - 1) * sizes.constant;
        } else {
            for (std::uint64_t s = sizes.count - inLastChunk; s + 1 < sizes.count; ++s) {
                before += sizes.of(s);
            }
        }
        if (before <= UINT64_MAX - last.offset) {
            last = SampleSpan{last.offset + before, std::min(sizes.of(sizes.count - 1), maxLength)};
        }
    }
    return {first, last};
}

}  // namespace mp4
