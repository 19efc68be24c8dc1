#include "guard/CacheComponent.h"

#include <algorithm>

#include "platform/TickCount.h"

namespace {

template <typename Records>
auto FindFirst(Records& records, const std::string& name) {
    return std::find_if(records.begin(), records.end(), [&](const ProcessRecord& r) { return r.name == name; });
}

}  // namespace

std::shared_ptr<CacheComponent> CacheComponent::Instance() {
    static const std::shared_ptr<CacheComponent> table = std::make_shared<CacheComponent>();
    return table;
}

bool CacheComponent::Contains(const std::string& name) const {
    std::lock_guard guard(_lock);
    return !name.empty() && FindFirst(_records, name) != _records.end();
}

int CacheComponent::GetPort(const std::string& name) const {
    std::lock_guard guard(_lock);
    if (name.empty()) return 0;
    const auto found = FindFirst(_records, name);
    return found == _records.end() ? 0 : found->port;
}

void CacheComponent::TouchAlive(const std::string& name) {
    std::lock_guard guard(_lock);
    if (name.empty()) return;
    const std::uint32_t now = platform::TickCount::now();
    for (ProcessRecord& record : _records) {
        if (record.name == name) record.lastAlive = now;
    }
}

void CacheComponent::ClearAlive(const std::string& name) {
    std::lock_guard guard(_lock);
    if (const auto found = FindFirst(_records, name); found != _records.end()) found->lastAlive = 0;
}

void CacheComponent::Add(const ProcessRecord& record) {
    std::lock_guard guard(_lock);
    _records.push_back(record);
}

ProcessRecord CacheComponent::UpdateProcess(const ProcessRecord& record) {
    std::lock_guard guard(_lock);
    const auto found = FindFirst(_records, record.name);
    if (found == _records.end()) return {};
    found->pid = record.pid;
    found->guarded = record.guarded;
    found->port = record.port;
    found->path = record.path;
    found->lastAlive = 0;
    return *found;
}

bool CacheComponent::MarkQuit(const std::string& name) {
    std::lock_guard guard(_lock);
    const auto found = FindFirst(_records, name);
    if (found == _records.end()) return false;
    found->quitting = true;
    return true;
}

void CacheComponent::AddWatcher(const ProcessRecord& watcher, const std::string& target) {
    std::lock_guard guard(_lock);
    bool targetKnown = false;
    for (ProcessRecord& record : _records) {
        if (record.name != target) continue;
        targetKnown = true;
        if (FindFirst(record.watchers, watcher.name) == record.watchers.end()) record.watchers.push_back(watcher);
    }
    if (!targetKnown) {
        ProcessRecord placeholder;
        placeholder.name = target;
        placeholder.watchers.push_back(watcher);
        _records.push_back(std::move(placeholder));
    }
}

std::vector<ProcessRecord> CacheComponent::GetAll() const {
    std::lock_guard guard(_lock);
    return _records;
}
