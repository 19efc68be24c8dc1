#include "common/app/IniFile.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Util/IniFileConfiguration.h>
#include <sys/stat.h>

#include "common/app/ModulePath.h"
#include "common/runtime/TextConversion.h"

using lumo::app::GetModuleDirA;

namespace {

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

std::string IniFile::GetValue(const std::string& section, const std::string& key) const {
    if (!FileExistsA(_path)) {
        return {};
    }
    try {
        Poco::AutoPtr<Poco::Util::IniFileConfiguration> ini(new Poco::Util::IniFileConfiguration(_path));
        const std::string value = ini->getRawString(section + "." + key, "");
        return value.substr(0, lumo::text::Utf8PrefixLength(value, kMaxValue));
    } catch (const Poco::Exception&) {
        return {};
    }
}
