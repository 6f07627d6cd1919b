#pragma once

#include "audio/device/PulseContext.h"

#include <functional>
#include <memory>
#include <string>

namespace quorvane::audio {

class Graph;
class Output;
class SoundServer;

/// Makes and starts the output of a private graph (the headphones, the voice monitor) on
/// the sink named `sinkUID` (empty: the default one). The output stays on that sink: when
/// the sink goes away it fails instead of moving, so private sound never drifts on air.
/// Null with a plain-English *error when it will not play.
using PrivateOutputFactory =
    std::function<std::unique_ptr<Output>(Graph& graph, const std::string& sinkUID, std::string* error)>;

/// Playback streams on the station's connection to the sound server, named `identity`.
PrivateOutputFactory privatePulseOutputs(SoundServer& sound, StreamIdentity identity);

} // namespace quorvane::audio
