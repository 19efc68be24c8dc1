#pragma once

#include <cstdint>
#include <string>

#include "mqclient/zelk_export.h"

namespace ZELK {

// The client's configuration as the host sees it (zelk_client::getConfigModel):
// serverPort is the port the message server publishes, not the one written
// in the configuration file.
class ZELK_API zelk_configModel {
public:
    std::string getSdkName() const { return sdkName; }
    void setSdkName(const std::string& value) { sdkName = value; }
    std::string getSdkVersion() const { return sdkVersion; }
    void setSdkVersion(const std::string& value) { sdkVersion = value; }
    std::string getServerAddr() const { return serverAddr; }
    void setServerAddr(const std::string& value) { serverAddr = value; }
    int getServerPort() const { return serverPort; }
    void setServerPort(uint16_t value) { serverPort = value; }
    std::string getLoginName() const { return loginName; }
    void setLoginName(const std::string& value) { loginName = value; }
    std::string getLoginPassword() const { return loginPassword; }
    void setLoginPassword(const std::string& value) { loginPassword = value; }
    std::string getClientId() const { return clientId; }
    void setClientId(const std::string& value) { clientId = value; }

private:
    std::string sdkName;
    std::string sdkVersion;
    std::string serverAddr;
    uint16_t serverPort = 0;
    std::string loginName;
    std::string loginPassword;
    std::string clientId;
};

}  // namespace ZELK
