#pragma once

#include <string>
#include <vector>

#include "platform/Process.h"

// Starting, finding and ending the programs the service works with. Command
// lines are Windows-style texts (program first, arguments split by the C
// runtime's rules); "X.exe" names the program file "X". A process is named
// by its id; 0 is none.

// How a started program shows its window (the programs read it as a hint).
enum ShowCommand : unsigned short { kShowHidden = 0, kShowNormal = 1 };

// Starts the command line hidden; with `wait`, returns once it has ended.
// A start failure prints the error number on standard output. The system
// tool "taskkill /f /im NAME" ends every process answering to NAME.
void RunCommand(std::string commandLine, bool wait);

// Starts the command line; its process id, or 0 with the error number in
// the log ("begin CreateProcess end2 err").
platform::ProcessId StartProcess(std::string commandLine, unsigned short show);

// The "runas" start (there is no elevation here: the program starts as this
// user). A missing program is logged as "ShellExecuteEx failed::file not found!".
void RunElevated(std::string program, unsigned short show, std::string parameters);

// The first process (in the process list's order) answering to the
// executable name, exactly as written; 0 when none.
platform::ProcessId OpenProcessByName(std::string name);
platform::ProcessId OpenFirstProcessByName(const wchar_t* name);
bool IsProcessRunning(std::string name);
bool IsProcessIdAlive(platform::ProcessId pid);
// The id again when that process exists, else 0.
platform::ProcessId OpenProcessAllAccess(platform::ProcessId pid);
platform::ProcessId OpenProcessForTerminate(platform::ProcessId pid);

// End the process at once; failures are silent.
void KillProcessById(platform::ProcessId pid);
void KillProcessByName(std::string name);
// Ends at once every process answering to NAME whose program file lies in
// this program's folder: the name of a program of ours (the recorder host
// "record") is common, and a program of that name elsewhere is someone else's.
void KillOwnProgramByName(std::string name);
// The processes answering to NAME whose program file lies in this program's folder.
std::vector<platform::ProcessId> FindOwnProgramsByName(std::string name);
