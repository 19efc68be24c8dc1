#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// Asks the file service to convert an uploaded document (Word, PowerPoint,
// Excel by the path's extension, any case) with one "converts/start"
// request: true with the answer's body in `result`; false, `result` as it
// was, for another kind of file or any failure (the reason is in the log).
bool ConvertDocument(const std::string& path, const std::string& contextId, std::string* result,
                     const std::atomic<bool>* stop);

// name=value pairs joined by "&" in list order, the values percent-encoded.
std::string JoinQueryParams(const std::vector<std::pair<std::string, std::string>>& params);

// The conversion address of the upload address: the last "files" and the
// four characters before it (a three-letter folder and its slash) and all
// after it become "converts/start"; without such a "files" it is appended.
std::string ConversionAddress(const std::string& uploadAddress);

// "0" Word, "1" PowerPoint, "2" Excel; "" for any other extension.
std::string ConversionType(const std::string& path);
