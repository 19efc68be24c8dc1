#include "audio/capture/PulseDevices.h"

#include <pulse/introspect.h>

#include "audio/capture/PulseConnection.h"

namespace lumo::audio {
namespace {

constexpr int kQueryTimeoutMs = 3000;

}  // namespace

std::optional<PulseDefaults> queryDefaults(PulseConnection& connection) {
    if (!connection.isReady()) {
        return std::nullopt;
    }
    std::optional<PulseDefaults> answer;
    pa_operation* op = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            if (info != nullptr) {
                *static_cast<std::optional<PulseDefaults>*>(data) =
                    PulseDefaults{info->default_source_name ? info->default_source_name : "",
                                  info->default_sink_name ? info->default_sink_name : ""};
            }
        },
        &answer);
    if (!connection.wait(op, kQueryTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<PulseSource> querySource(PulseConnection& connection, const std::string& name) {
    if (!connection.isReady() || name.empty()) {
        return std::nullopt;
    }
    std::optional<PulseSource> answer;
    pa_operation* op = pa_context_get_source_info_by_name(
        connection.context(), name.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            if (eol == 0 && info != nullptr) {
                *static_cast<std::optional<PulseSource>*>(data) =
                    PulseSource{info->name, info->description ? info->description : info->name, info->sample_spec};
            }
        },
        &answer);
    if (!connection.wait(op, kQueryTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::vector<PulseSource>> queryCaptureSources(PulseConnection& connection) {
    if (!connection.isReady()) {
        return std::nullopt;
    }
    std::vector<PulseSource> answer;
    pa_operation* op = pa_context_get_source_info_list(
        connection.context(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            if (eol == 0 && info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
                static_cast<std::vector<PulseSource>*>(data)->push_back(
                    PulseSource{info->name, info->description ? info->description : info->name, info->sample_spec});
            }
        },
        &answer);
    if (!connection.wait(op, kQueryTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<PulseSource> querySinkMonitor(PulseConnection& connection, const std::string& sink) {
    if (!connection.isReady() || sink.empty()) {
        return std::nullopt;
    }
    std::optional<PulseSource> answer;
    pa_operation* op = pa_context_get_sink_info_by_name(
        connection.context(), sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
                *static_cast<std::optional<PulseSource>*>(data) = PulseSource{
                    info->monitor_source_name, info->description ? info->description : info->name, info->sample_spec};
            }
        },
        &answer);
    if (!connection.wait(op, kQueryTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace lumo::audio
