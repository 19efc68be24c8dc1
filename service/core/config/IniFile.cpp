#include "service/core/config/IniFile.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Util/IniFileConfiguration.h>
#include <sys/stat.h>

#include "common/app/ModulePath.h"
#include "common/runtime/TextConversion.h"

using lumo::app::GetModuleDirA;

namespace {

constexpr const char* kSections[] = {"Logger", "Record"};
constexpr const char* kKeys[] = {"File",    "Title",   "Level",   "Fps",  "Scale",         "BitRate",
                                 "GopSize", "BFrames", "Profile", "Tune", "BitRateControl"};
// The profile reader's buffer is 260 bytes with its terminating zero.
constexpr std::size_t kMaxValue = 259;

}  // namespace

bool FileExistsA(std::string path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

IniFile::IniFile(const std::string& fileName) {
    GetModuleDirA(_folder);
    _path = _folder + fileName;
}

std::string IniFile::GetValue(Section section, Key key) const {
    if (!FileExistsA(_path)) {
        return {};
    }
    try {
        Poco::AutoPtr<Poco::Util::IniFileConfiguration> ini(new Poco::Util::IniFileConfiguration(_path));
        const std::string value = ini->getRawString(std::string(kSections[section]) + "." + kKeys[key], "");
        return value.substr(0, lumo::text::Utf8PrefixLength(value, kMaxValue));
    } catch (const Poco::Exception&) {
        return {};
    }
}
