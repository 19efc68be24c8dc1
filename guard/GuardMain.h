#pragma once

// Wardel's entry: returns 0 at once when another guard runs; otherwise
// starts the guard (its port, its table, its watcher) and never returns.
int GuardMain(int argc, char** argv);
