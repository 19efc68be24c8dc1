#pragma once

#include <string>

namespace lumo::app {

// The programs' handler of narrow log statements: what the library's
// log_stream_write does (levels 2, 4, 8, 16, 32 to the module logger, flushed
// after 2, 4 and 8), and every text echoed as it came on std::cout. While
// the module logger is open, statements of levels its mask leaves out never
// reach the handler: they are neither built, written nor echoed.
//
// Start-up installs it right after opening the module logger:
//
//     LogSink::SetWideHandler(log_stream_write_w);
//     LogSink::SetNarrowHandler(NarrowLogHandler);
//
// and the program then writes, with levels 2 error, 4 warning, 8 info,
// 16 verbose, 32 debug:
//
//     Log::Info("接收命令:", cmd);
void NarrowLogHandler(int level, std::string text);

// The same for a program whose standard output shows every statement, also
// those its log's mask leaves out: every statement is built and echoed, while
// the module logger still formats and writes only the levels it takes.
void NarrowLogHandlerEchoingAll(int level, std::string text);

}  // namespace lumo::app
