#include "common/app/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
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

PKeyPtr ReadPublicKey(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return nullptr;
    }
    PKeyPtr key(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

}  // namespace

std::string PackageSignatureProblem(const std::string& file, const std::string& publicKeyFile) {
    if (publicKeyFile.empty()) {
        return "no package key is set (PackageKey): " + file + " is not run";
    }
    const PKeyPtr key = ReadPublicKey(publicKeyFile);
    if (!key) {
        return "the package key " + publicKeyFile + " is no Ed25519 public key: " + file + " is not run";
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
