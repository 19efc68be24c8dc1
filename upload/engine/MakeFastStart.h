#pragma once

#include <string>

// Rewrites the recorder's MP4 `input` (its moov atom at the end) as
// `output` in fast-start order: the ftyp atom, the moov atom, then the rest
// of the file up to the moov atom, with every chunk offset of the moov's
// sample tables (stco, co64) moved on by the moov's size, so that a player
// can start before the whole file has arrived.
//
// Every track must have exactly one chunk offset table under
// trak/mdia/minf/stbl, and no such table may stand anywhere else in the
// moov atom; an atom before the ftyp atom is refused too, since the offsets
// would then move by more than the moov's size. The output is written to a
// temp file beside it; before it is renamed into place, the first and last
// sample of every track are read back from it and compared with the
// input's. Only then is the input deleted. On any failure the input stays
// as it was and no output is left.
//
// Progress and failures are printed on standard output (file errors
// through perror on standard error); `reason`, when given, receives the
// failure's text for the caller's log. Returns 0 on success, 1 on failure.
int MakeFastStart(std::string input, std::string output, std::string* reason = nullptr);
