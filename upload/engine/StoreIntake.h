#pragma once

#include <memory>
#include <string>

#include "upload/engine/LessonIntake.h"
#include "upload/store/upload_sqlite.h"

// Takes each lesson folder from the pipe straight into the job store as a
// waiting job described by its "info.json"; a folder the store knows
// already is left as it is. The upload engine takes its jobs from the store.
class StoreIntake : public LessonIntake {
public:
    explicit StoreIntake(std::shared_ptr<upload_sqlite> store) : _store(std::move(store)) {}

    void AddTask(std::string path) override;

private:
    std::shared_ptr<upload_sqlite> _store;
};
