#pragma once

#include <mutex>
#include <string>

// The users of the engine: the logged-in user, the user whose jobs are
// taken (empty: anybody's) and the last lesson paused, guarded together.
// Any thread.
class UploadUsers {
public:
    void SetLoginUser(const std::string& userId);
    void SetCurUser(const std::string& userId);
    std::string LoginUser() const;
    std::string CurUser() const;
    void SetPausedPath(const std::string& path);
    std::string PausedPath() const;

private:
    mutable std::mutex _mutex;
    std::string _curUser;
    std::string _loginUser;
    std::string _pausedPath;
};
