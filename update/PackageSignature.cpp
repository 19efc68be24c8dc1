#include "update/PackageSignature.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <fstream>

#include "common/app/PackageSignature.h"
#include "common/log/LogFront.h"
#include "update/HttpGet.h"

namespace {

// The signature's bytes and a line end at most, with room to spare.
constexpr std::size_t kMaxSignatureBytes = 4096;

}  // namespace

void FetchSignature(const std::string& address, const std::string& localFile) {
    std::string signatureAddress;
    try {
        Poco::URI uri(address);
        uri.setPath(uri.getPath() + ".sig");
        signatureAddress = uri.toString();
    } catch (const Poco::Exception& e) {
        Log::Error("no signature address for ", address, ": ", e.displayText());
        return;
    }
    const auto signature = HttpGetText(signatureAddress, kMaxSignatureBytes);
    if (!signature) {
        return;
    }
    std::ofstream file(localFile + ".sig", std::ios::binary | std::ios::trunc);
    file << *signature;
    if (!file.flush()) {
        Log::Error("the signature of ", localFile, " cannot be written");
    }
}

bool VerifyPackage(const std::string& file, const std::string& publicKeyFile) {
    const std::string problem = lumo::app::PackageSignatureProblem(file, publicKeyFile);
    if (!problem.empty()) {
        Log::Error(problem);
        return false;
    }
    return true;
}
