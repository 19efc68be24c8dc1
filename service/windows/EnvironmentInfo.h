#pragma once

#include <Poco/JSON/Object.h>

#include <filesystem>
#include <functional>
#include <string>

// The machine's facts that the service reports to the web-page client once
// after its start ("enviomentCollect", id 60001): the first physical
// Ethernet adapter's address, the processor's bitness, the memory, the
// processor's brand and the antivirus products (none are known here), with
// two fixed values. Holds no state.
//
// The network adapters are read from the sysfs tree, whose root is the
// setting "SysfsRoot" of VELMARO_CONFIG ("/sys" without it).
class EnvironmentInfo {
public:
    EnvironmentInfo();
    explicit EnvironmentInfo(std::filesystem::path sysfsRoot);

    // Gathers the facts, waits ten seconds and sends them to the web-page
    // client. `wait` sleeps for the milliseconds and returns false when the
    // service is ending, and then nothing is sent.
    void CollectEnvironmentInfo(const std::function<bool(int)>& wait);

    // The message's data: seven texts.
    Poco::JSON::Object Gather() const;

    // "AA-BB-CC-DD-EE-FF" of the first adapter (in interface index order)
    // of type Ethernet that IsPhysicalAdapter accepts; false without one.
    bool GetMacAddress(std::string& mac) const;
    // Its device sits on a PCI or USB bus.
    bool IsPhysicalAdapter(const std::string& name) const;
    static int GetOsBits();
    // "total:N.NNNNNNG;availMemory:N.NNNNNNG".
    static std::string GetMemoryText();
    static std::string GetCpuBrand();
    static std::string GetAntivirusNames();

private:
    std::filesystem::path _net;
};
