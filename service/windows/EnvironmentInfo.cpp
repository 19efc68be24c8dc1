#include "service/windows/EnvironmentInfo.h"

#include <cpuid.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/Process.h"
#include "service/core/processes/PeerPorts.h"

namespace {

// The report leaves this long after the facts are gathered.
constexpr int kSendDelayMs = 10000;
// ARPHRD_ETHER, the sysfs "type" of an Ethernet adapter.
constexpr int kEthernetType = 1;
const char* const k360Name = "360安全卫士";

std::filesystem::path SysfsRootSetting() {
    std::string root;
    lumo::app::GetServiceConfigString("SysfsRoot", &root);
    return root.empty() ? "/sys" : root;
}

// The first line of a small sysfs file; empty when it cannot be read.
std::string ReadLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

int ReadNumber(const std::filesystem::path& path, int otherwise) {
    const std::string text = ReadLine(path);
    try {
        return text.empty() ? otherwise : std::stoi(text);
    } catch (const std::exception&) {
        return otherwise;
    }
}

// "aa:bb:cc:dd:ee:ff" into "AA-BB-CC-DD-EE-FF"; false unless six bytes.
bool FormatMac(const std::string& address, std::string& mac) {
    unsigned bytes[6];
    char end = 0;
    if (std::sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                    &bytes[5], &end) != 6) {
        return false;
    }
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    mac = text;
    return true;
}

// Whole GiB and the remainder's whole MiB, as a fraction of a GiB.
std::string Gigabytes(unsigned long long bytes) {
    const double value = static_cast<double>(bytes >> 30) + static_cast<double>((bytes % (1ULL << 30)) >> 20) / 1024.0;
    char text[64];
    std::snprintf(text, sizeof text, "%lf", value);
    return text;
}

}  // namespace

EnvironmentInfo::EnvironmentInfo() : EnvironmentInfo(SysfsRootSetting()) {}

EnvironmentInfo::EnvironmentInfo(std::filesystem::path sysfsRoot) : _net(std::move(sysfsRoot) / "class" / "net") {}

void EnvironmentInfo::CollectEnvironmentInfo(const std::function<bool(int)>& wait) {
    const UdpJsonMessage message("enviomentCollect", 60001, Gather());
    if (!wait(kSendDelayMs)) return;
    UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load())))
        .Send(message.ToString());
}

Poco::JSON::Object EnvironmentInfo::Gather() const {
    std::string mac;
    GetMacAddress(mac);
    Poco::JSON::Object data;
    data.set("cpMac", mac);
    data.set("cpOs", std::to_string(GetOsBits()));
    data.set("cpRam", GetMemoryText());
    data.set("cpFrequency", "CPU type:" + GetCpuBrand());
    data.set("cpAntivirusSoftware", GetAntivirusNames());
    data.set("cpDefaultBrowser", "IE浏览器");
    data.set("cpOfficeVersion", "1.0.0");
    return data;
}

bool EnvironmentInfo::GetMacAddress(std::string& mac) const {
    std::vector<std::pair<int, std::string>> adapters;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(_net, error)) {
        const std::string name = entry.path().filename().string();
        adapters.emplace_back(ReadNumber(entry.path() / "ifindex", INT32_MAX), name);
    }
    if (error) Log::Info("no network adapters under ", _net.string(), ": ", error.message());
    std::sort(adapters.begin(), adapters.end());
    for (const auto& [index, name] : adapters) {
        const std::filesystem::path adapter = _net / name;
        if (ReadNumber(adapter / "type", -1) != kEthernetType || !IsPhysicalAdapter(name)) continue;
        if (ReadNumber(adapter / "addr_len", 6) != 6) continue;
        if (FormatMac(ReadLine(adapter / "address"), mac)) return true;
    }
    return false;
}

bool EnvironmentInfo::IsPhysicalAdapter(const std::string& name) const {
    std::error_code error;
    const std::filesystem::path bus = std::filesystem::read_symlink(_net / name / "device" / "subsystem", error);
    if (error) return false;
    const std::string kind = bus.filename().string();
    return kind == "pci" || kind == "usb";
}

int EnvironmentInfo::GetOsBits() {
    utsname system{};
    if (uname(&system) != 0) return 32;
    const std::string machine = system.machine;
    return machine == "x86_64" || machine == "aarch64" || machine == "ia64" ? 64 : 32;
}

std::string EnvironmentInfo::GetMemoryText() {
    struct sysinfo memory {};
    if (sysinfo(&memory) != 0) return "total:G;availMemory:G";
    const unsigned long long unit = memory.mem_unit;
    return "total:" + Gigabytes(memory.totalram * unit) + "G;availMemory:" + Gigabytes(memory.freeram * unit) + "G";
}

std::string EnvironmentInfo::GetCpuBrand() {
    unsigned registers[12] = {};
    unsigned highest = __get_cpuid_max(0x80000000, nullptr);
    if (highest < 0x80000004) return "";
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned* r = registers + leaf * 4;
        __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
    }
    char brand[49] = {};
    std::memcpy(brand, registers, 48);
    return brand;
}

std::string EnvironmentInfo::GetAntivirusNames() {
    // No antivirus registry exists here; only the one product the design
    // finds by its tray process.
    return platform::Process::isRunning("360tray.exe") ? k360Name : "";
}
