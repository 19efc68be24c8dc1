#include "upload/net/RequestParams.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "upload/net/HttpClient.h"

std::string JoinParams(const ParamList& list) {
    std::string text;
    for (const ParamPair& pair : list) {
        if (!text.empty()) {
            text += '&';
        }
        text += pair.first + "=" + pair.second;
    }
    return text;
}

std::string JoinParamsEncoded(const ParamList& list) {
    ParamList encoded = list;
    for (ParamPair& pair : encoded) {
        pair.second = UrlEncode(pair.second);
    }
    return JoinParams(encoded);
}

bool CompareParamKeys(const ParamPair& a, const ParamPair& b) { return a.first < b.first; }

std::string JoinParamsSorted(ParamList list) {
    std::stable_sort(list.begin(), list.end(), CompareParamKeys);
    return JoinParams(list);
}

std::string Int64ToString(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

std::string UInt64ToString(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}
