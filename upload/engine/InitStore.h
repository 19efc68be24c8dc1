#pragma once

#include <memory>

#include "upload/store/upload_sqlite.h"

// Opens the job store "upload.db" in the data folder: the folder named by
// the current user's SOFTWARE\lumoCache "Cache", else "lumo" in the local
// application data (which is not created here). Logs the path and every
// stored job; null, with "fail to init upload.db" logged, when the store
// cannot be opened, after which the program ends.
std::shared_ptr<upload_sqlite> InitStore();
