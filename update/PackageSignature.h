#pragma once

#include <string>

// Downloaded packages run only with a valid detached Ed25519 signature,
// "<package>.sig" beside them on the server and on disk, made with the
// private half of the key named by the "PackageKey" setting.

// Fetches "<address's path>.sig" into "<localFile>.sig"; a missing or
// unreadable signature leaves no file, which refuses the package later.
void FetchSignature(const std::string& address, const std::string& localFile);

// True when "<file>.sig" is a valid signature of the file under the public
// key in the PEM file `publicKeyFile`. Every failure is logged and false.
bool VerifyPackage(const std::string& file, const std::string& publicKeyFile);
