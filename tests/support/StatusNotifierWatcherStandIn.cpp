#include "tests/support/StatusNotifierWatcherStandIn.h"

#include "tests/support/WaitUntil.h"

namespace lumo::test {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";

}  // namespace

StatusNotifierWatcherStandIn::StatusNotifierWatcherStandIn() : _connection(sdbus::createSessionBusConnection()) {
    _watcher = sdbus::createObject(*_connection, "/StatusNotifierWatcher");
    _watcher->registerMethod("RegisterStatusNotifierItem")
        .onInterface(kWatcher)
        .withInputParamNames("service")
        .implementedAs([this](const std::string& service) {
            std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(service);
        });
    _watcher->registerProperty("RegisteredStatusNotifierItems").onInterface(kWatcher).withGetter([this] {
        return items();
    });
    _watcher->registerProperty("IsStatusNotifierHostRegistered").onInterface(kWatcher).withGetter([] { return true; });
    _watcher->registerProperty("ProtocolVersion").onInterface(kWatcher).withGetter([] { return std::int32_t{0}; });
    _watcher->finishRegistration();
    _connection->requestName(kWatcher);
    _connection->enterEventLoopAsync();
}

StatusNotifierWatcherStandIn::~StatusNotifierWatcherStandIn() {
    _connection->leaveEventLoop();
    _listened.clear();
    _watcher.reset();
}

std::vector<std::string> StatusNotifierWatcherStandIn::items() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _items;
}

std::string StatusNotifierWatcherStandIn::waitForItem(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !items().empty(); }, limit);
    const auto registered = items();
    return registered.empty() ? std::string() : registered.front();
}

sdbus::Variant StatusNotifierWatcherStandIn::property(const std::string& item, const std::string& name) {
    auto proxy = sdbus::createProxy(*_connection, item, "/StatusNotifierItem");
    return proxy->getProperty(name).onInterface(kItem);
}

void StatusNotifierWatcherStandIn::call(const std::string& item, const std::string& method, int x, int y) {
    auto proxy = sdbus::createProxy(*_connection, item, "/StatusNotifierItem");
    proxy->callMethod(method).onInterface(kItem).withArguments(std::int32_t{x}, std::int32_t{y});
}

void StatusNotifierWatcherStandIn::listen(const std::string& item) {
    auto proxy = sdbus::createProxy(*_connection, item, "/StatusNotifierItem");
    for (const char* name : {"NewTitle", "NewToolTip"}) {
        proxy->uponSignal(name).onInterface(kItem).call([this, signal = std::string(name)] {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_signals[signal];
        });
    }
    proxy->finishRegistration();
    _listened.push_back(std::move(proxy));
}

int StatusNotifierWatcherStandIn::signals(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto it = _signals.find(name);
    return it == _signals.end() ? 0 : it->second;
}

}  // namespace lumo::test
