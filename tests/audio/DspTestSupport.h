#pragma once

#include "audio/graph/EffectUnit.h"

#include "support/TestSignals.h"

#include <algorithm>
#include <vector>

namespace quorvane::test {

/// Runs `channels` through `unit` in place, in blocks of `block` frames, as a graph would.
inline void render(audio::EffectUnit& unit, std::vector<Samples>& channels, int rate, int block = 256)
{
    unit.prepare(rate, int(channels.size()), block);
    std::vector<float*> pointers(channels.size());
    const size_t length = channels.empty() ? 0 : channels[0].size();
    for (size_t at = 0; at < length; at += size_t(block)) {
        const int n = int(std::min(size_t(block), length - at));
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + at;
        unit.process(pointers.data(), int(channels.size()), n);
    }
}

/// Whether every sample is finite and below `limit` in size.
inline bool finiteAndBounded(const Samples& s, float limit = 100.0f)
{
    return std::all_of(s.begin(), s.end(), [&](float x) { return std::isfinite(x) && std::fabs(x) < limit; });
}

} // namespace quorvane::test
