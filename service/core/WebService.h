#pragma once

#include <Poco/JSON/Object.h>

#include <map>
#include <string>

// Calls of the course web service: one POST of an empty form to the
// configured base address ("ApiBaseUrl" of UPLOAD_CONFIG) followed by the
// action's name, its parameters in the query, then a local time stamp.
using WebParameters = std::map<std::string, std::string>;

// "a=1&b=2&timestamp=YYYYMMDDhhmmssmmm", the keys in byte order. Values are
// percent-encoded, so that one cannot add parameters of its own.
std::string BuildActionQuery(const WebParameters& parameters);
// The answer's JSON object; an empty object, with an error line in the
// log, when the call or its answer fails. Each step is bounded by 1 s.
Poco::JSON::Object CallWebAction(const std::string& action, const WebParameters& parameters);

// The teacher cancelled a course upload: "weikeClientId" and "type".
Poco::JSON::Object CancelCourseUpload(const WebParameters& parameters);
