#include "upload/engine/InitStore.h"

#include "common/app/CacheFolder.h"
#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/Log.h"

namespace {

void Log(int level, const std::string& text) { LogLine(LogSink::Instance(), level).GetStream() << text << std::endl; }

}  // namespace

std::shared_ptr<upload_sqlite> InitStore() {
    std::shared_ptr<upload_sqlite> store = upload_sqlite::instance();
    const std::string path = lumo::app::WideToMultiByte(
        lumo::app::ResolveRelativePath(lumo::app::CacheFolder(), L"./upload.db"), lumo::app::CP_UTF8);
    Log(8, "database:" + path);
    if (!store) {
        Log(2, "fail to instance upload.db");
        return nullptr;
    }
    if (!store->open(path)) {
        Log(2, "fail to init upload.db");
        return nullptr;
    }
    Log(8, "start init database!");
    store->log_records();
    Log(8, "end init database!");
    return store;
}
