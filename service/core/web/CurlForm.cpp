#include "service/core/web/CurlForm.h"

void CurlForm::AddText(std::string name, std::string value) {
    _parts.push_back({std::move(name), std::move(value), "", false});
}

void CurlForm::AddFile(std::string path, std::string contentType) {
    _parts.push_back({"file", std::move(path), std::move(contentType), true});
}
