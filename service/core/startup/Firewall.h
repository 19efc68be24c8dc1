#pragma once

#include <string>

// Enters the service's programs into the firewall's authorized applications
// of the current user (a file list here, Linux filtering nothing by it).
// Progress and failures go to standard output only, in the firewall's own
// texts, each ending with the two characters "/n".

// The thread body of the start-up: the upload tool "Sendrel.exe" beside the
// service, then the service itself as "Velmaro.exe".
void FirewallThreadBody();

// Adds the program unless its path is listed already; always 0.
int FirewallAuthorizeApp(std::string imagePath, std::string name);
