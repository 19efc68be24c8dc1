#pragma once

#include <string>

// How the guard starts programs: the web-page client each time the service
// joins, and a guarded program that fell silent. Paths are narrow texts in
// the ANSI code page. A path that names a program outside the install
// folder (the guard's own folder) is never started: paths come from
// datagrams.

// The guard's folder, ending with '/'.
std::string ModuleDirectory();

// True when `path` names a file inside the install folder (any depth).
bool InInstallFolder(const std::string& path);

// The base folder joined with a relative path by the programs' rule (see
// ResolveRelativePath); empty when the base is not rooted.
std::string ResolvePath(const std::string& base, const std::string& relative);

// The "runas" start of a guarded program: there is no elevation here, so it
// is a plain start from the path, without arguments. "拉起成功" when started;
// a missing file logs "ShellExecuteEx failed::file not found!".
void LaunchElevated(const std::string& file);

// Starts the web-page client for the service that joined from `exePath`
// (its folder) on `servicePort`: the program of "ElectronBinPath" under
// that folder with the argument "UIResoucePath" (UPLOAD_CONFIG of
// "Velmaro.json"), or, with "modle" 2, the service's own `electronPath`
// with "ui/resources/app" of the folder; then the text
// "<port> <isShow 0|1> <guard pid> 1", "--disable-gpu" and the folder.
void StartWebClient(int servicePort, int isShow, const std::string& exePath, const std::string& electronPath);
