/*
 * Builds a factory that hands over an output only once it has started.
 */
#include "audio/device/PrivateOutputs.h"

#include "audio/device/PulseOutput.h"
#include "audio/device/SoundServer.h"

namespace quorvane::audio {

PrivateOutputFactory privatePulseOutputs(SoundServer& sound, StreamIdentity identity)
{
    // The factory holds `sound` by reference, so the server must outlive it; `identity` is copied.
    return [&sound, identity](Graph& graph, const std::string& sinkUID,
                              std::string* error) -> std::unique_ptr<Output> {
        auto output = std::make_unique<PulseOutput>(graph, sound.connection(), sinkUID, identity);
        if (!output->start(error))
            return nullptr;
        return output;
    };
}

} // namespace quorvane::audio
