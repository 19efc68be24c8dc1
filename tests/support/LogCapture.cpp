#include "tests/support/LogCapture.h"

#include <mutex>

#include "common/log/LogSink.h"
#include "common/runtime/TextConversion.h"

namespace lumo::test {
namespace {

std::mutex g_mutex;
std::vector<LogCapture::Entry> g_entries;  // guarded by g_mutex
LogSink::NarrowHandler g_oldNarrow = nullptr;
LogSink::WideHandler g_oldWide = nullptr;

void Narrow(int level, std::string text) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back({level, std::move(text)});
}

void Wide(int level, std::wstring text) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back({level, text::WideToUtf8(text)});
}

}  // namespace

LogCapture::LogCapture() {
    g_oldNarrow = LogSink::Instance()->narrowHandler();
    g_oldWide = LogSink::Instance()->wideHandler();
    {
        std::lock_guard lock(g_mutex);
        g_entries.clear();
    }
    LogSink::SetNarrowHandler(Narrow);
    LogSink::SetWideHandler(Wide);
}

LogCapture::~LogCapture() {
    LogSink::SetNarrowHandler(g_oldNarrow);
    LogSink::SetWideHandler(g_oldWide);
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard lock(g_mutex);
    return g_entries;
}

std::string LogCapture::text() const {
    std::string all;
    for (const auto& entry : entries()) all += entry.text;
    return all;
}

}  // namespace lumo::test
