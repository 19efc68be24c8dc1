#pragma once

// Ends the process at once with exit code 0 from any thread: the log is
// flushed, nothing else is torn down.
[[noreturn]] void EndProcessNow();
