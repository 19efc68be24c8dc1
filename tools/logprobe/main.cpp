// logprobe: opens the module logger the way a program does, from its
// arguments, then carries out commands read from standard input, one a line,
// answering "@ok" (or "@error <text>") on standard output after each:
//
//   logprobe --file ./log/x.log --title "Probe" [--mode N] [--level MASK]
//            [--ini FILE] [--section NAME] [--init-module VERBOSITY]
//
//   error|warn|info|verbose|debug TEXT   a narrow level call ("%s", TEXT)
//   werror|...|wdebug TEXT               the wide level call
//   msg LEVEL STYLE SUBJECT TEXT         log_msg_i ("-" for no subject)
//   stream LEVEL TEXT                    a LogLine statement
//   print LEVEL TEXT                     log_print
//   lines COUNT LEVEL [WIDTH [THREADS]]  COUNT lines "<pid> <n> xxx…" (WIDTH x, 40)
//                                        from each of THREADS threads (1), whose
//                                        numbers follow on from one another
//   sleep MS
//   close                                log_flush_close
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log/Log.h"
#include "common/log/LogText.h"
#include "platform/WorkerThreads.h"

namespace {

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

void Level(Log_Impl_T* log, const std::string& word, const std::string& text) {
    using Narrow = void (Log_Impl_T::*)(const char*, ...);
    using Wide = void (Log_Impl_T::*)(const wchar_t*, ...);
    static const std::map<std::string, Narrow> narrow = {{"error", &Log_Impl_T::log_error},
                                                         {"warn", &Log_Impl_T::log_warn},
                                                         {"info", &Log_Impl_T::log_info},
                                                         {"verbose", &Log_Impl_T::log_verbose},
                                                         {"debug", &Log_Impl_T::log_debug}};
    static const std::map<std::string, Wide> wide = {{"werror", &Log_Impl_T::log_error_w},
                                                     {"wwarn", &Log_Impl_T::log_warn_w},
                                                     {"winfo", &Log_Impl_T::log_info_w},
                                                     {"wverbose", &Log_Impl_T::log_verbose_w},
                                                     {"wdebug", &Log_Impl_T::log_debug_w}};
    if (auto it = narrow.find(word); it != narrow.end()) {
        (log->*(it->second))("%s", text.c_str());
    } else {
        (log->*(wide.at(word)))(L"%ls", to_wide(text.c_str()).c_str());
    }
}

int Run(int argc, char** argv) {
    std::string file = "./log/logprobe.log";
    std::string title = "Probe";
    std::string ini;
    std::string section;
    int mode = 0;
    int level = -1;
    int initModule = 0;
    bool useInitModule = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--file")
            file = value;
        else if (name == "--title")
            title = value;
        else if (name == "--mode")
            mode = std::atoi(value);
        else if (name == "--level")
            level = static_cast<int>(std::strtol(value, nullptr, 0));
        else if (name == "--ini")
            ini = value;
        else if (name == "--section")
            section = value;
        else if (name == "--init-module") {
            useInitModule = true;
            initModule = std::atoi(value);
        } else {
            std::cerr << "unknown option " << name << "\n";
            return 2;
        }
    }

    if (useInitModule) {
        log_init_module(initModule);
    } else {
        Log_Cfg_T cfg(file.c_str(), title.c_str(), mode);
        if (level != -1) {
            cfg.set_level(level);
        }
        const int rc =
            log_open_cfg(&cfg, ini.empty() ? nullptr : ini.c_str(), section.empty() ? nullptr : section.c_str());
        if (rc != 0) {
            std::cout << "@open-failed " << rc << std::endl;
        }
        LogSink::SetNarrowHandler(log_stream_write);
        LogSink::SetWideHandler(log_stream_write_w);
    }

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        Log_Impl_T* log = *log_instance();
        if (word.empty()) {
            continue;
        } else if (word == "sleep") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (word == "close") {
            log_flush_close();
        } else if (word == "stream" || word == "print") {
            int lvl = 0;
            in >> lvl;
            const std::string text = Rest(in);
            if (word == "stream") {
                LogLine(LogSink::Instance(), lvl).GetStream() << text << std::endl;
            } else {
                log_print(lvl, text, "");
            }
        } else if (log == nullptr) {
            std::cout << "@error no logger" << std::endl;
            continue;
        } else if (word == "msg") {
            int lvl = 0;
            int style = 0;
            std::string subject;
            in >> lvl >> style >> subject;
            const std::string text = Rest(in);
            log->log_msg_i(subject == "-" ? nullptr : subject.c_str(), lvl, style, text.c_str());
        } else if (word == "lines") {
            int count = 0;
            int lvl = 0;
            int width = 40;
            int threads = 1;
            in >> count >> lvl;
            in >> width >> threads;
            const std::string padding(static_cast<std::size_t>(std::max(width, 0)), 'x');
            auto write = [&](int first) {
                for (int n = first; n < first + count; ++n) {
                    log->log_msg_i(nullptr, lvl, 0,
                                   (std::to_string(::getpid()) + " " + std::to_string(n) + " " + padding).c_str());
                }
            };
            platform::WorkerThreads writers;
            for (int t = 0; t < std::max(threads, 1); ++t) {
                writers.Start([&write, first = t * count] { write(first); });
            }
            writers.Stop();
        } else {
            Level(log, word, Rest(in));
        }
        std::cout << "@ok" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << "@error " << e.what() << std::endl;
        return 1;
    }
}
