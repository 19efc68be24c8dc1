#include "upload/engine/HasRecordFlag.h"

#include <system_error>

#include "platform/DebugOutput.h"
#include "platform/Registry.h"

bool WriteHasRecordFlag(const std::string& text) {
    try {
        platform::Registry().setText("Software\\lumoCache", "hasrecord", text);
        platform::DebugOutput::write("RegOpenKeyEx sucess");
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void HasRecordFlag::Write(const std::string& text) {
    if (text != _written && WriteHasRecordFlag(text)) {
        _written = text;
    }
}
