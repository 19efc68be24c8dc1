#include "upload/engine/InitStore.h"

#include <filesystem>

#include "common/log/Log.h"
#include "platform/UserFolders.h"
#include "service/core/CodePage.h"
#include "service/core/DataPaths.h"
#include "service/core/ModulePath.h"

namespace {

void Log(int level, const std::string& text) { LogLine(LogSink::Instance(), level).GetStream() << text << std::endl; }

}  // namespace

std::shared_ptr<upload_sqlite> InitStore() {
    std::shared_ptr<upload_sqlite> store = upload_sqlite::instance();
    std::wstring dataDir = GetCacheDirFromRegistry();
    if (dataDir.empty()) {
        const std::filesystem::path localData = platform::UserFolders::LocalData();
        std::error_code ignored;
        std::filesystem::create_directories(localData, ignored);
        dataDir = (localData / "lumo").wstring();
    }
    const std::string path = WideToMultiByte(ResolveRelativePath(dataDir, L"./upload.db"), CP_ACP);
    Log(8, "database:" + path);
    if (!store) {
        Log(2, "fail to instance upload.db");
        return nullptr;
    }
    if (!store->open(AnsiToUtf8(path))) {
        Log(2, "fail to init upload.db");
        return nullptr;
    }
    Log(8, "start init database!");
    store->log_records();
    Log(8, "end init database!");
    return store;
}
