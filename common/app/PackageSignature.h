#pragma once

#include <string>

namespace lumo::app {

// Downloaded packages run only with a valid detached Ed25519 signature,
// "<package>.sig" beside them, made with the private half of the key whose
// public half lies in the PEM file `publicKeyFile`.
//
// Empty when the signature is valid; otherwise why the package is refused
// (no key set, a key that is no Ed25519 public key, no or a short
// signature, an unreadable package, a signature that does not match).
std::string PackageSignatureProblem(const std::string& file, const std::string& publicKeyFile);

}  // namespace lumo::app
