#pragma once

#include <string>

// The product's web site: the window's link opens it, and the download
// failure text names its host.
inline std::string ProductSiteHost() { return "www.lumora.example.com"; }
inline std::string ProductSiteUrl() { return "https://" + ProductSiteHost() + "/"; }
