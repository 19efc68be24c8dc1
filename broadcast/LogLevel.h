#pragma once

// True when a line of this level reaches the process log. The lines said
// for every request and reply are built only then: on a busy server their
// text would cost more than the answer itself.
bool LogLevelWritten(int level);
