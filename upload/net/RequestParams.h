#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The parameters of one upload-server request, in the order they were
// listed. Keys are unique within a list.
using ParamPair = std::pair<std::string, std::string>;
using ParamList = std::vector<ParamPair>;

// "key=value" for each pair, joined with "&", nothing encoded.
std::string JoinParams(const ParamList& list);
// The same with each value percent-encoded: a query or a form-encoded body.
// The server decodes the values back to the texts that were signed.
std::string JoinParamsEncoded(const ParamList& list);
// The same, the pairs sorted by key.
std::string JoinParamsSorted(ParamList list);
// a's key sorts before b's: byte by byte, unsigned, a prefix first.
bool CompareParamKeys(const ParamPair& a, const ParamPair& b);

std::string Int64ToString(std::int64_t value);
std::string UInt64ToString(std::uint64_t value);
