#pragma once

// Hand-overs to the update client, which lies in the "update" folder under
// the program's folder in two variants: "LUMO_REVLO_UPDATE_1.exe" with a
// window (titled "Lumora更新") and "LUMO_REVLOUNUI_UPDATE_1.exe" without one.

constexpr const char* kUpdaterName = "LUMO_REVLO_UPDATE_1.exe";
constexpr const char* kSilentUpdaterName = "LUMO_REVLOUNUI_UPDATE_1.exe";
constexpr const char* kUpdaterTitle = "Lumora更新";

// Starts the windowed client with "download" unless it already runs.
void StartUpdaterDownload();
// Starts the window-less client.
void StartSilentUpdater();
// Tells a running windowed client to install now (message 1545) and brings
// its window to the top; starts it when it does not run.
void SendUpdateCommandToUpdater();
