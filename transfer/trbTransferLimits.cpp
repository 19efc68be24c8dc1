#include "transfer/trbTransferLimits.h"

#include <Poco/Exception.h>
#include <rapidjson/document.h>

namespace trabex {
namespace {

void readMember(const rapidjson::Document& document, const char* name, int64_t minimum, int64_t& value) {
    auto found = document.FindMember(name);
    if (found == document.MemberEnd()) {
        return;
    }
    if (!found->value.IsInt64() || found->value.GetInt64() < minimum) {
        throw Poco::InvalidArgumentException("Download parameter " + std::string(name) +
                                             " must be an integer of at least " + std::to_string(minimum));
    }
    value = found->value.GetInt64();
}

}  // namespace

trbTransferLimits trbTransferLimits::fromParameters(const std::string& text) {
    trbTransferLimits limits;
    rapidjson::Document document;
    // Iterative: text nested however deep costs heap, never the thread's stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) {
        return limits;
    }
    readMember(document, "lowSpeedLimit", 0, limits.lowSpeedLimit);
    readMember(document, "lowSpeedTime", 1, limits.lowSpeedTime);
    readMember(document, "maxBodySize", 1, limits.maxBodySize);
    return limits;
}

}  // namespace trabex
