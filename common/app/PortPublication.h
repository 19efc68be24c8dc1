#pragma once

namespace lumo::app {

// The programs' UDP ports in the registry, as DWORDs under Software\lumo of
// the current user: each program publishes its own port (the service
// LUMOPORT, the guard GUARDPORT) and reads the others' there.

// Writes the value and logs "注册表写入成功！"; false, without a line, when
// the store cannot be written.
bool WritePortValue(const char* name, int port);
// The service's own port.
bool WriteLumoPort(int port);

// The DWORD GUARDPORT; 0 when it is missing.
int ReadGuardPort();

}  // namespace lumo::app
