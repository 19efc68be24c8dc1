#pragma once

#include <string>
#include <vector>

// The start parameters of the service, from its command line or, without
// arguments, from the start-up file "startInfo.json" that another program
// writes into the program's folder, and the values of the start-up that
// the main window and its parts pass on. Copied by value to the main
// window.
struct StartupParams {
    std::string appId;
    bool isShowWnd = true;
    std::string userName;
    std::string tgt;  // a ticket: a secret, never logged
    std::string operation;
    std::string courseId;  // the course of a pending operation; empty unless a later message names it
    std::string courseRecordId;
    std::wstring electronPath;
    std::string userId;
    std::string from;
    // "--pp=wyn" is on the command line: the programs the service starts
    // get "--src=wyn" instead of "--src=lumo".
    bool wynMode = false;
    // The service's own UDP port, set by the start-up once the port search
    // has run.
    int servicePort = 56789;
    // The primary monitor's DPI at start-up (platform::DisplayDpi); the
    // windows scale their layout and skin files by it.
    int systemDpi = 96;
    // A test's crash trigger (TestOptions); empty in every other run.
    std::string testCrashTrigger;
};

// Fills `params` from the arguments (argv, the program path first) by the
// rules of the service's command line, and logs what it takes, the ticket
// masked. True when the start-up file is to be
// read (fewer than two arguments).
bool ParseCommandLine(const std::vector<std::string>& argv, StartupParams& params);

// Takes "userName", "tgt", "isShowWnd", "appId" and, when present,
// "operation" from the start-up file at `path` and then deletes the file.
// A file that is missing, empty or not a JSON object is left as it is (the
// parse error is logged) and changes nothing; a member of another type is
// not taken.
void ReadStartInfo(const std::string& path, StartupParams& params);

// The start-up file's path: "startInfo.json" in the program's folder.
std::string StartInfoPath();
