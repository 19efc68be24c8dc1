#include "platform/tray/StatusNotifierItem.h"

#include <errno.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include "platform/tray/TrayPicture.h"
#include "platform/tray/TrayTrace.h"

namespace platform::tray {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher answers at once; a hung one must not hold the window's thread.
constexpr auto kCallTimeout = std::chrono::seconds(2);
// The sizes offered: the host picks the one nearest its panel's.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48, 64};

using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;

std::vector<Pixmap> Pixmaps(int iconId) {
    std::vector<Pixmap> pixmaps;
    for (const int size : kPixmapSizes) {
        if (auto picture = DrawTrayPicture(iconId, size)) pixmaps.emplace_back(size, size, ArgbBytes(*picture));
    }
    return pixmaps;
}

// A well-known name of its own, as the items of other toolkits take one.
std::string ItemBusName() {
    static std::atomic<int> count{0};
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

bool WatcherRuns(sdbus::IConnection& connection) {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(kCallTimeout)
        .withArguments(std::string(kWatcherName))
        .storeResultsTo(owned);
    return owned;
}

}  // namespace

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::open(int iconId, const std::string& tooltip, TrayClick click) {
    try {
        auto connection = sdbus::createSessionBusConnection();
        if (!WatcherRuns(*connection)) {
            TrayTrace("no StatusNotifierWatcher on the session bus");
            return nullptr;
        }
        const std::string busName = ItemBusName();
        connection->requestName(busName);
        std::unique_ptr<StatusNotifierItem> item(
            new StatusNotifierItem(std::move(connection), busName, iconId, tooltip, std::move(click)));
        item->publish();
        item->registerWithWatcher();
        TrayTrace("registered %s with the StatusNotifierWatcher", busName.c_str());
        return item;
    } catch (const sdbus::Error& e) {
        TrayTrace("no StatusNotifierItem: %s: %s", e.getName().c_str(), e.getMessage().c_str());
        return nullptr;
    }
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<sdbus::IConnection> connection, std::string busName, int iconId,
                                       const std::string& tooltip, TrayClick click)
    : _connection(std::move(connection)),
      _busName(std::move(busName)),
      _iconId(iconId),
      _click(std::move(click)),
      _tooltip(tooltip) {}

StatusNotifierItem::~StatusNotifierItem() {
    // The loop's thread ends before the object it calls into goes.
    _connection->leaveEventLoop();
    _bus.reset();
    _watcher.reset();
    _object.reset();
}

void StatusNotifierItem::registerWithWatcher() {
    _watcher = sdbus::createProxy(*_connection, kWatcherName, kWatcherPath);
    // A watcher that starts again is answered from the loop's thread without
    // waiting: it may read the item before it replies.
    _bus = sdbus::createProxy(*_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    _bus->uponSignal("NameOwnerChanged")
        .onInterface("org.freedesktop.DBus")
        .call([this](const std::string& name, const std::string&, const std::string& owner) {
            if (name != kWatcherName || owner.empty()) return;
            _watcher->callMethodAsync("RegisterStatusNotifierItem")
                .onInterface(kWatcherName)
                .withTimeout(kCallTimeout)
                .withArguments(_busName)
                .uponReplyInvoke([](const sdbus::Error* error) {
                    if (error != nullptr)
                        TrayTrace("the new StatusNotifierWatcher refused the item: %s", error->getMessage().c_str());
                });
            TrayTrace("a new StatusNotifierWatcher: registering again");
        });
    _bus->finishRegistration();
    // The signal's match above is a call answered before the loop runs: from
    // here on only the loop's thread reads the bus. A call waited for on this
    // thread would take in what arrives meanwhile (a host reading the item)
    // and the loop, woken by nothing, would leave it unanswered; so the first
    // registration is sent, and its answer taken by the loop and awaited here.
    _connection->enterEventLoopAsync();
    auto answered = std::make_shared<std::promise<std::optional<sdbus::Error>>>();
    auto answer = answered->get_future();
    _watcher->callMethodAsync("RegisterStatusNotifierItem")
        .onInterface(kWatcherName)
        .withTimeout(kCallTimeout)
        .withArguments(_busName)
        .uponReplyInvoke([answered](const sdbus::Error* error) {
            answered->set_value(error != nullptr ? std::optional<sdbus::Error>(*error) : std::nullopt);
        });
    if (answer.wait_for(kCallTimeout + kCallTimeout) != std::future_status::ready)
        throw sdbus::Error("org.freedesktop.DBus.Error.NoReply", "the watcher did not answer the registration");
    if (auto error = answer.get()) throw *error;
}

void StatusNotifierItem::publish() {
    _object = sdbus::createObject(*_connection, kItemPath);
    auto& object = *_object;
    const auto text = [this] {
        std::lock_guard<std::mutex> lock(_mutex);
        return _tooltip;
    };
    object.registerProperty("Category").onInterface(kItemInterface).withGetter([] {
        return std::string("ApplicationStatus");
    });
    // The program's name: what a panel keeps its settings for the item under.
    object.registerProperty("Id").onInterface(kItemInterface).withGetter([] {
        return std::string(program_invocation_short_name);
    });
    object.registerProperty("Title").onInterface(kItemInterface).withGetter(text);
    object.registerProperty("Status").onInterface(kItemInterface).withGetter([] { return std::string("Active"); });
    const auto pixmaps = Pixmaps(_iconId);
    if (pixmaps.empty()) TrayTrace("no picture of icon %d in the skin", _iconId);
    object.registerProperty("IconPixmap").onInterface(kItemInterface).withGetter([pixmaps] { return pixmaps; });
    object.registerProperty("ToolTip").onInterface(kItemInterface).withGetter([text] {
        return ToolTip(std::string(), std::vector<Pixmap>{}, text(), std::string());
    });
    object.registerProperty("ItemIsMenu").onInterface(kItemInterface).withGetter([] { return false; });
    object.registerMethod("Activate")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([this](std::int32_t, std::int32_t) { press(WM_LBUTTONDOWN, WM_LBUTTONUP); });
    object.registerMethod("SecondaryActivate")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([this](std::int32_t, std::int32_t) { press(WM_MBUTTONDOWN, WM_MBUTTONUP); });
    object.registerMethod("ContextMenu")
        .onInterface(kItemInterface)
        .withInputParamNames("x", "y")
        .implementedAs([this](std::int32_t, std::int32_t) { press(WM_RBUTTONDOWN, WM_RBUTTONUP); });
    for (const char* signal : {"NewTitle", "NewIcon", "NewToolTip", "NewStatus"}) {
        object.registerSignal(signal).onInterface(kItemInterface);
    }
    object.finishRegistration();
}

// A click as a Windows tray reports it: the button's press, then its
// release. The owner reads the pointer where the host's click left it.
void StatusNotifierItem::press(MessageId down, MessageId up) const {
    _click(down);
    _click(up);
}

void StatusNotifierItem::setTooltip(const std::string& tooltip) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_tooltip == tooltip) return;
        _tooltip = tooltip;
    }
    try {
        _object->emitSignal("NewTitle").onInterface(kItemInterface);
        _object->emitSignal("NewToolTip").onInterface(kItemInterface);
    } catch (const sdbus::Error& e) {
        TrayTrace("the new tool tip is not announced: %s", e.getMessage().c_str());
    }
}

}  // namespace platform::tray
