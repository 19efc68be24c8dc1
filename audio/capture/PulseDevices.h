#pragma once

#include <pulse/sample.h>

#include <optional>
#include <string>
#include <vector>

namespace lumo::audio {

class PulseConnection;

// A source to record from, as the server describes it.
struct PulseSource {
    std::string name;             // what a record stream connects to
    std::string description;      // the friendly name shown to users
    pa_sample_spec sampleSpec{};  // the source's own format, rate and channels
};

// The two defaults that the captures follow: the default source (the microphone) and
// the default sink, whose monitor carries the sound the computer plays.
struct PulseDefaults {
    std::string source;
    std::string sink;
};

std::optional<PulseDefaults> queryDefaults(PulseConnection& connection);
std::optional<PulseSource> querySource(PulseConnection& connection, const std::string& name);
// Every source that records from a device (monitors of sinks left out); nullopt
// when the server does not answer.
std::optional<std::vector<PulseSource>> queryCaptureSources(PulseConnection& connection);
// The monitor of a sink, described by the sink's friendly name.
std::optional<PulseSource> querySinkMonitor(PulseConnection& connection, const std::string& sink);

}  // namespace lumo::audio
