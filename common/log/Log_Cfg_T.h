#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/log/LogWords.h"
#include "common/log/Log_Cfg.h"

// Output channels (the `output` mask).
enum : int { LOG_OUT_FILE = 1, LOG_OUT_CONSOLE = 2, LOG_OUT_DEBUGGER = 4, LOG_OUT_MSGBOX = 8 };

// Line styles (the `style` value).
enum : int {
    LOG_STYLE_SHORT_TIME = 0x01,
    LOG_STYLE_LONG_TIME = 0x02,
    LOG_STYLE_LEVEL = 0x04,
    LOG_STYLE_THREAD = 0x08,
    LOG_STYLE_NEWLINE = 0x10,
    LOG_STYLE_SUBJECT = 0x20,
    LOG_STYLE_PROCESS = 0x40,
    LOG_STYLE_ALL = 0xFF,
    LOG_STYLE_NONE = 0x100,  // exactly this value: bare lines, no header or footer
};

// A logger's configuration record: built by the program with defaults,
// completed from a section of an ini file (`load`) and copied by value.
//
// The fields that a running logger re-reads from its ini file (output, level,
// console level, flush, style) are atomics, since other threads read them
// while the reload writes them.
class Log_Cfg_T : public Log_Cfg {
public:
    Log_Cfg_T(const char* file, const char* title, int mode);
    Log_Cfg_T(const Log_Cfg_T& other);
    // Starts from empty texts and lists and copies through the accessors.
    explicit Log_Cfg_T(const Log_Cfg* other);
    Log_Cfg_T& operator=(const Log_Cfg_T& other);

    // Copies every field of `other`.
    void assign(const Log_Cfg_T& other);
    // Copies what the accessors give; config file, section, word lists and
    // sync_start stay; scramble key and config mtime become 0.
    void assign_cfg(const Log_Cfg* other);

    void set_level(int mask);  // also sets console_level
    void set_output(int mask) { _output = mask; }
    void set_flush(bool on) { _flush = on; }
    void set_style(int style) { _style = style; }
    void set_module(Log_Module module) { _module = module; }
    void set_start_time(std::int64_t t) { _start_time = t; }
    void set_start_tick(std::uint32_t t) { _start_tick = t; }
    void set_file(const char* file);
    void set_title(const char* title);

    // Completes the record from `section` of the ini file `file` (or of the
    // record's config_file when `file` is null). 0, or -1 when the store
    // cannot be opened.
    int load(const char* section, const char* file);

    // True, once, when config_file's modification time differs from the one
    // seen last.
    bool cfg_changed();

    // The include/exclude word filter; `subject` may be null.
    bool passes_filter(const char* text, const char* subject) const;

    const char* file() const override { return _file.c_str(); }
    const char* title() const override { return _title.c_str(); }
    const char* config_file() const override { return _config_file.c_str(); }
    const char* locale() const override { return _locale.c_str(); }
    std::uint32_t maxsize() const override { return _maxsize; }
    bool overwrite() const override { return _overwrite; }
    int output() const override { return _output.load(std::memory_order_relaxed); }
    int level() const override { return _level.load(std::memory_order_relaxed); }
    int style() const override { return _style.load(std::memory_order_relaxed); }
    int subjects() const override { return _subjects; }
    bool flush() const override { return _flush.load(std::memory_order_relaxed); }
    int maxcount() const override { return _maxcount; }
    int mode() const override { return _mode; }
    bool head() const override { return _head; }
    Log_Module module() const override { return _module; }
    int console_level() const override { return _console_level.load(std::memory_order_relaxed); }
    int charset() const override { return _charset; }
    std::int64_t start_time() const override { return _start_time; }
    std::uint32_t start_tick() const override { return _start_tick; }

    const char* section() const { return _section.c_str(); }
    bool sync_start() const { return _sync_start; }
    int scramble_key() const { return _scramble_key; }
    const Log_Words& include() const { return _include; }
    const Log_Words& exclude() const { return _exclude; }

private:
    std::string _file;
    std::string _title;
    std::uint32_t _maxsize = 0xA00000;
    int _maxcount = 20;
    std::atomic<int> _output{1};
    std::atomic<int> _level{7};
    std::atomic<int> _style{LOG_STYLE_ALL};
    int _subjects = -1;
    bool _overwrite = false;
    std::atomic<bool> _flush{false};
    bool _head = true;
    bool _sync_start = false;
    Log_Module _module = LOG_MODULE_PROGRAM;
    Log_Words _include;
    Log_Words _exclude;
    std::string _config_file;
    std::string _section = "logger";
    std::int64_t _config_mtime = 0;
    int _mode = 0;
    int _scramble_key = 0;
    std::string _locale = ".ACP";
    std::atomic<int> _console_level{7};
    int _charset = 0;
    std::int64_t _start_time = 0;
    std::uint32_t _start_tick = 0;
};
