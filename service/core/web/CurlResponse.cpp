#include "service/core/web/CurlResponse.h"

#include "common/net/CurlEasy.h"

std::string CurlResponse::ErrorText() const { return lumo::net::CurlErrorText(_code); }
