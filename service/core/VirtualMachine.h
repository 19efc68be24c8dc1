#pragma once

// Whether the service runs inside a virtual machine: the processor reports
// a hypervisor. VELMARO_CONFIG "IgnoreVirtualMachine" 1 makes the answer
// false (test machines run in virtual machines).
bool RunsInVirtualMachine();
