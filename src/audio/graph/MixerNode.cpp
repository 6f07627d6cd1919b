#include "audio/graph/MixerNode.h"

#include <algorithm>

namespace quorvane::audio {

void MixerNode::process(std::span<Node* const> inputs, int frames)
{
    AudioBuffer& out = outputBuffer();
    if (inputs.empty()) {
        out.clear(frames);
        return;
    }
    out.copyFrom(inputs[0]->output(), frames);
    for (size_t k = 1; k < inputs.size(); ++k) {
        for (int c = 0; c < out.channels(); ++c) {
            const float* in = inputs[k]->output().channel(c);
            float* o = out.channel(c);
            for (int i = 0; i < frames; ++i)
                o[i] += in[i];
        }
    }
}

} // namespace quorvane::audio
