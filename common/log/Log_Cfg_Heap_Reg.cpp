#include "common/log/Log_Cfg_Heap_Reg.h"

#include <cerrno>
#include <fstream>

#include "common/log/LogModuleInfo.h"
#include "common/log/LogPath.h"
#include "common/runtime/TextConversion.h"

int Log_Cfg_Heap_Reg::open(const char* section, const char* file) {
    close();
    if (section != nullptr) {
        _section = section;
    }
    if (file == nullptr) {
        return ENOENT;
    }
    _file = file;
    if (!is_absolute_path(file)) {
        char joined[262];
        module_dir(joined, LOG_MODULE_LIBRARY);
        if (path_join(joined, file, '/') != nullptr) {
            _file = joined;
        }
    }
    _ini = new Poco::Util::IniFileConfiguration;
    std::ifstream in(_file);
    if (in && !dir_exists(_file.c_str())) {
        try {
            _ini->load(in);
        } catch (const Poco::Exception&) {
            _ini = new Poco::Util::IniFileConfiguration;
        }
    }
    _is_ini = true;
    return 0;
}

int Log_Cfg_Heap_Reg::read(const char* key, std::string& value) {
    if (!_is_ini) {
        return ENOENT;
    }
    const std::string name = _section + "." + key;
    if (!_ini->hasProperty(name)) {
        return 0;
    }
    std::string text = _ini->getRawString(name);
    // As the profile readers do, a value wholly in quotes loses them.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    text.resize(lumo::text::Utf8PrefixLength(text, 1023));
    value = text;
    return 0;
}

int Log_Cfg_Heap_Reg::read_list(const char* key, Log_Words& words) {
    std::string text;
    const int rc = read(key, text);
    split_words(text.c_str(), words, ";,", true, true, true);
    return rc;
}

void Log_Cfg_Heap_Reg::close() {
    _ini = nullptr;
    _is_ini = false;
}
