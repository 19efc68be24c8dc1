#pragma once

#include <string>

#include "mqclient/config/ConfigModel.h"

namespace ZELK {

// Reads the client's XML configuration into a ConfigModel. The file holds
// its sections (sdk, port, connector, login, appExit, registry, keep_alive,
// log) at the top level, with no enclosing root element.
class ConfigModelService {
public:
    // A relative path is taken from the program's folder.
    explicit ConfigModelService(const std::string& configFile);

    // 0, 9 when the file does not exist, 10 when it is malformed (each
    // logged). After a success a further call does nothing and gives 0.
    int parse();
    ConfigModel getModel() const { return _model; }

private:
    int readAll();

    bool _parsed = false;
    std::string _configFile;
    ConfigModel _model;
};

}  // namespace ZELK
