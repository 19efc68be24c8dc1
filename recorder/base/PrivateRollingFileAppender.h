#pragma once

#include <log4cplus/fileappender.h>

#include <string>

namespace scrivo {

// A rolling log file made with mode 0600, the first one and each new one after a
// roll-over: the recorder's log names the user's files.
class PrivateRollingFileAppender : public log4cplus::RollingFileAppender {
public:
    PrivateRollingFileAppender(const std::string& path, long maxBytes, int backups);

protected:
    void open(std::ios_base::openmode mode) override;

private:
    // The base opens the first file while it is built, before this class can.
    static const std::string& created(const std::string& path);
};

}  // namespace scrivo
