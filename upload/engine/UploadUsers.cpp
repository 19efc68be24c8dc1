#include "upload/engine/UploadUsers.h"

void UploadUsers::SetLoginUser(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_mutex);
    _loginUser = userId;
}

void UploadUsers::SetCurUser(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_mutex);
    _curUser = userId;
}

std::string UploadUsers::LoginUser() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _loginUser;
}

std::string UploadUsers::CurUser() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _curUser;
}

void UploadUsers::SetPausedPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _pausedPath = path;
}

std::string UploadUsers::PausedPath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _pausedPath;
}
