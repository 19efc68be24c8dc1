#pragma once

#include <cstdint>
#include <string>

struct AVDictionary;
struct AVFormatContext;

namespace scrivo {

// An MP4 recording that survives a crash: while it records, the file is written in
// fragments (an empty moov first, then a moof and its mdat every key frame, and at
// least every two seconds), each on disk once written, so whatever reached the disk
// plays up to its last whole fragment. At a clean stop the file is rewritten as a
// regular MP4 (one moov with every sample table), which is what its readers expect.
namespace FragmentedMp4 {

// Whether the container of `context` can be written in fragments (the MP4 family).
bool applies(const AVFormatContext* context);

// The muxer options of fragmented writing, for avformat_write_header; the caller
// frees them. Also makes every written packet reach the file at once. The packets
// are then written as they come (av_write_frame), each stream starting at zero:
// the sound with its encoder's priming, which a fragmented file cannot hide.
AVDictionary* startWriting(AVFormatContext* context);

// Rewrites the fragmented file at `path` as a regular MP4, streams copied, into a
// file beside it that then takes its place. The sound moves back by its priming
// (`soundLeadInMicroseconds`), which the regular file's edit list hides. When
// anything fails the fragmented file stays as it was (the error is logged) and the
// result is false.
bool finish(const std::string& path, int64_t soundLeadInMicroseconds);

}  // namespace FragmentedMp4
}  // namespace scrivo
