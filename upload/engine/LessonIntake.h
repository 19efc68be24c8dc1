#pragma once

#include <string>

// Where the upload pipe hands each lesson folder path (UTF-8, as the
// service wrote it). The call must return soon: the pipe waits meanwhile.
class LessonIntake {
public:
    virtual ~LessonIntake() = default;
    virtual void AddTask(std::string path) = 0;
};
