#pragma once

#include <map>
#include <vector>

// The service's own UDP port: chosen at start-up (the first free port from
// 56789 upward that the configuration does not exclude) and published in
// the registry for the guard and the web-page client; and the guard's port,
// which the guard publishes.

// Filled once by ReadExcludedPorts before the search; read-only afterwards.
extern std::vector<int> ExcludedPorts;
extern std::map<int, int> ExcludedPortRanges;

bool IsExcludedPort(int port);

// The chosen port; 0 (with an error line) when no port up to 65535 is free.
int FindFreeUdpPort();

// Writes LUMOPORT (DWORD) under Software\lumo of the current user and logs
// "注册表写入成功！"; false, without a line, when the store cannot be written.
bool WriteLumoPort(int port);

// The DWORD GUARDPORT under SOFTWARE\lumo; 0 when it is missing.
int ReadGuardPort();
