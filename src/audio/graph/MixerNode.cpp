/*
 * Mixes by adding up the current blocks of the inputs that are not silent. The first audible block
 * overwrites what the output still holds from last time, so no clear is needed before the others
 * are added sample by sample. No gain appears here, because renderBlock() has already worked each
 * node's volume into its samples.
 */
#include "audio/graph/MixerNode.h"

#include <algorithm>

namespace quorvane::audio {

void MixerNode::process(std::span<Node* const> inputs, int frames)
{
    AudioBuffer& out = outputBuffer();
    // Silent inputs (idle players) add nothing and are skipped.
    size_t first = 0;
    while (first < inputs.size() && inputs[first]->outputSilent())
        ++first;
    if (first == inputs.size()) {
        out.clear(frames);
        return;
    }
    out.copyFrom(inputs[first]->output(), frames);
    for (size_t k = first + 1; k < inputs.size(); ++k) {
        if (inputs[k]->outputSilent())
            continue;
        for (int c = 0; c < out.channels(); ++c) {
            const float* in = inputs[k]->output().channel(c);
            float* o = out.channel(c);
            for (int i = 0; i < frames; ++i)
                o[i] += in[i];
        }
    }
}

} // namespace quorvane::audio
