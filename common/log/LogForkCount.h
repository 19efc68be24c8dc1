#pragma once

// How many forks this process has seen (by pthread_atfork in the child):
// what a logger remembered per process is asked again when it changed.
unsigned log_fork_count();
