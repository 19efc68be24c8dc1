#pragma once

#include <Poco/JSON/Object.h>

#include <map>
#include <string>

// The course web service: one HTTP request per action to the configured
// base address (UPLOAD_CONFIG "ApiBaseUrl", ending with "/") followed by the
// action's name, the parameters in the query, the answer a JSON object.
// Every call blocks on the caller's thread; calls share nothing.

using WebParams = std::map<std::string, std::string>;

// The parameters in ascending key order as key=value&..., keys and values
// percent-encoded, then "timestamp=" and the local time's 17 digits.
std::string BuildActionQuery(WebParams params);

// The answer object of the action; an empty object on any failure (the
// line is in the log): no connection within a second, an answer that is
// not a JSON object, or an HTTP status outside 200-299 (an error page with
// a JSON body is a failure too). Never throws.
Poco::JSON::Object CallWebAction(std::string action, WebParams params);

Poco::JSON::Object GetUploadToken(WebParams params);       // "getToken.action"
Poco::JSON::Object CancelCourseUpload(WebParams params);   // "cancelUploadWeike.action"
Poco::JSON::Object InsertTransDuration(WebParams params);  // "insertTransDuration.action"

// "weikeUpdateTime.action": {"startTime": "HH:MM", "endTime": "HH:MM"} cut
// out of the answer text (the five characters one past each word). Throws
// on a network failure, an HTTP error status, or an answer without the two
// words or too short to cut them.
Poco::JSON::Object GetUpdateTimeWindow(WebParams params);
