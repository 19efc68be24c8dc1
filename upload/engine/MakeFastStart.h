#pragma once

#include <string>

// Rewrites the recorder's MP4 `input` (its moov atom at the end) as
// `output` in fast-start order: the ftyp atom, the moov atom, then the rest
// of the file up to the moov atom, with every chunk offset of the moov's
// sample tables (stco, co64) moved on by the moov's size, so that a player
// can start before the whole file has arrived.
//
// The output is written to a temp file beside it and renamed into place
// only when it is complete; then the input is deleted. On any failure the
// input stays as it was and no output is left. Progress and failures are
// printed on standard output (file errors through perror on standard
// error). Returns 0 on success, 1 on failure.
int MakeFastStart(std::string input, std::string output);
