#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mqclient/zelk_configModel.h"

namespace ZELK {

// The client's parsed configuration, a plain value copied whole. The port
// and process-id lookups read the message server's published values afresh
// at each call. The fields the host is shown are those of the base; here its
// serverPort is the port written in the file, which the host's copy replaces
// with the published one.
class ConfigModel : public zelk_configModel {
public:
    std::string getConfigFile() const { return configFile; }
    void setConfigFile(const std::string& value) { configFile = value; }
    std::string getServerName() const { return serverName; }
    void setServerName(const std::string& value) { serverName = value; }
    std::string getServerParam() const { return serverParam; }
    void setServerParam(const std::string& value) { serverParam = value; }
    uint16_t getListenPort() const { return listenPort; }
    void setListenPort(uint16_t value) { listenPort = value; }
    std::string getIniDir() const { return iniDir; }
    void setIniDir(const std::string& value) { iniDir = value; }
    int getAppExit() const { return appExit; }
    void setAppExit(int value) { appExit = value; }
    std::string getRegistryPath1() const { return registryPath1; }
    void setRegistryPath1(const std::string& value) { registryPath1 = value; }
    std::string getRegistryPath2() const { return registryPath2; }
    void setRegistryPath2(const std::string& value) { registryPath2 = value; }
    int getKeepAlive() const { return keepAlive; }
    // 0 or less is stored as 5.
    void setKeepAlive(int value) { keepAlive = value <= 0 ? 5 : value; }
    int getLogPrint() const { return logPrint; }
    void setLogPrint(int value) { logPrint = value; }
    int getLogReport() const { return logReport; }
    void setLogReport(int value) { logReport = value; }

    // The message server's listen port: registry path 1, registry path 2,
    // then wyn.ini; -1 when none gives one.
    int getServerListenPort();
    // The message server's process id: registry path 1, then pid.dat; -1.
    int getServerProcessId();

private:
    std::optional<int> readRegistryPort(const std::string& path);
    int readIniPort() const;

    std::string configFile;
    std::string serverName;
    std::string serverParam;
    uint16_t listenPort = 0;
    std::string iniDir;
    int appExit = 0;
    std::string registryPath1;
    std::string registryPath2;
    int keepAlive = 0;
    int logPrint = 0;
    int logReport = 0;
};

}  // namespace ZELK
