#include "mqclient/config/GlobalCache.h"

#include <sstream>
#include <thread>

#include "mqclient/config/ConfigModelService.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"

namespace ZELK {

GlobalCache& GlobalCache::instance() {
    static GlobalCache cache;
    return cache;
}

int GlobalCache::init(const std::string& configFile) {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    std::ostringstream threadId;
    threadId << std::this_thread::get_id();
    zelkLog(ZLOG_INFO, zelkFormat("调用GlobalCache::init的线程ID : %1%", threadId.str()));
    if (_initialised) {
        zelkLog(ZLOG_ERROR, zelkFormat("配置文件[%1%]已经解析过，无需再解析了(GlobalCache::init)", configFile));
        return ZELK_OK;
    }
    ConfigModelService service(configFile);
    const int result = service.parse();
    if (result != ZELK_OK) {
        return result;
    }
    _configuration = service.getModel();
    _initialised = true;
    return ZELK_OK;
}

ConfigModel GlobalCache::getConfigModel(const std::string& configFile) {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (!_initialised) {
        zelkLog(ZLOG_ERROR, zelkFormat("配置文件[%1%]应该先初始化，(GlobalCache::getConfigModel)", configFile));
        init(configFile);
    }
    return _configuration;
}

void GlobalCache::setConfigModel(const ConfigModel& model) {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _configuration = model;
}

ZELK_ConnectionStatus GlobalCache::getConnectStatus() const {
    std::lock_guard<std::mutex> guard(_statusLock);
    return _status;
}

void GlobalCache::setConnectStatus(ZELK_ConnectionStatus status) {
    std::lock_guard<std::mutex> guard(_statusLock);
    _status = status;
}

void GlobalCache::addTopic(const SubscribedTopic& topic) {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    for (const auto& known : _topics) {
        if (known == topic) {
            zelkLog(ZLOG_ERROR, zelkFormat("无需将重复主题信息%1%放入全局缓冲区", topic.topic));
            return;
        }
    }
    zelkLog(ZLOG_INFO, zelkFormat("订阅的主题'%1%'放入全局缓冲区", topic.topic));
    _topics.push_back(topic);
}

std::list<SubscribedTopic> GlobalCache::getTopics() const {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    return _topics;
}

void GlobalCache::clearTopics() {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    zelkLog(ZLOG_INFO, "清空所有订阅主题");
    _topics.clear();
}

}  // namespace ZELK
