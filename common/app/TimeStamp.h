#pragma once

#include <string>

namespace lumo::app {

// The local time as 17 digits: year, month, day, hour, minute, second and
// millisecond ("%4d%02d%02d%02d%02d%02d%03d"), the stamp the upload server
// and the course web service take.
std::string LocalTimeStamp();

}  // namespace lumo::app
