#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sample tables of an MP4 moov atom held in memory, as the fast-start
// needs them: where each track's chunk offset tables (stco, co64) stand,
// and where its first and last samples lie in the file.
namespace mp4 {

std::uint32_t Be32(const std::uint8_t* p);
std::uint64_t Be64(const std::uint8_t* p);
void PutBe32(std::uint8_t* p, std::uint32_t v);
void PutBe64(std::uint8_t* p, std::uint64_t v);
bool IsType(const std::uint8_t* p, const char* type);

// One atom inside the moov buffer: its first byte, its whole size and the
// length of its header (8, or 16 with a 64-bit size).
struct Atom {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t header = 0;
};

// The tables of one trak atom, found under trak/mdia/minf/stbl.
struct TrackTables {
    std::vector<Atom> chunkOffsets;     // stco and co64
    std::vector<Atom> sampleSizes;      // stsz
    std::vector<Atom> samplesPerChunk;  // stsc
};

// Every trak of the moov atom (the whole atom, header included), in order.
// False, with " bad atom size" as the reason, when an atom on the way to the
// tables does not fit its parent.
bool ReadTracks(const std::vector<std::uint8_t>& moov, std::vector<TrackTables>& tracks, std::string& reason);

// The entries of a stco or co64 table; false when they do not fit the atom.
bool ReadChunkOffsets(const std::vector<std::uint8_t>& moov, const Atom& table, std::vector<std::uint64_t>& out);

// A stretch of the file that holds the start of one sample.
struct SampleSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The first and the last sample of the track, each cut to at most
// `maxLength` bytes. Where the size tables cannot place the last sample,
// the start of the last chunk stands for it. Empty for a track without
// chunks.
std::vector<SampleSpan> EdgeSamples(const std::vector<std::uint8_t>& moov, const TrackTables& track,
                                    std::uint64_t maxLength);

}  // namespace mp4
