#include "common/app/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileContents.h"

namespace lumo::app {

namespace {

// An Ed25519 signature is 64 bytes; the server may add a line end.
constexpr std::size_t kSignatureBytes = 64;

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;

// The public key of the PEM file; null with why, each cause in its own words.
PKeyPtr ReadPublicKey(const std::string& path, std::string* problem) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        const int error = errno;
        *problem = error == ENOENT ? "the package key " + path + " does not exist"
                                   : "the package key " + path + " cannot be read: " + std::strerror(error);
        return nullptr;
    }
    PKeyPtr key(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    if (!key && std::ferror(file.get()) != 0) {
        *problem = "the package key " + path + " cannot be read";  // a folder, say
        return nullptr;
    }
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        *problem = "the package key " + path + " is no Ed25519 public key";
        return nullptr;
    }
    return key;
}

}  // namespace

std::string PackageSignatureProblem(const std::string& file, const std::string& publicKeyFile) {
    if (publicKeyFile.empty()) {
        return "no package key is set (PackageKey): " + file + " is not run";
    }
    std::string keyProblem;
    const PKeyPtr key = ReadPublicKey(publicKeyFile, &keyProblem);
    if (!key) {
        return keyProblem + ": " + file + " is not run";
    }
    const auto signature = platform::ReadFileContents(file + ".sig");
    if (!signature || signature->size() < kSignatureBytes) {
        return "the package " + file + " has no signature: it is not run";
    }
    const auto data = platform::ReadFileContents(file);
    if (!data) {
        return "the package " + file + " cannot be read: it is not run";
    }
    MdCtxPtr context(EVP_MD_CTX_new());
    const auto* sig = reinterpret_cast<const unsigned char*>(signature->data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(context.get(), sig, kSignatureBytes, bytes, data->size()) != 1) {
        return "the signature of the package " + file + " does not match: it is not run";
    }
    return "";
}

}  // namespace lumo::app
