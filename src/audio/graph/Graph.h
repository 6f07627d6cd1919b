#pragma once

#include "audio/graph/MixerNode.h"
#include "audio/graph/Tap.h"
#include "audio/rt/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::audio {

/// An audio engine: nodes wired into a graph that ends in its main mixer, rendered in fixed
/// blocks of float frames at one rate and channel count. There is one graph per output (the
/// station, the headphones, the voice monitor, the audition player, each offline render); an
/// Output pulls it, from a device, a clocked thread or offline.
///
/// Wiring is edited on the main thread at any time, running or not: every change builds a new
/// immutable wiring (render order, inputs, taps) that the render thread picks up at the start
/// of its next block by swapping one pointer. The wiring it replaces comes back through a
/// ring and is freed on the main thread, together with any node or tap that left the graph,
/// so nothing is ever freed on the render thread.
///
/// Only nodes that feed the main mixer (directly or through other nodes) are rendered.
///
/// Thread contract: every member except render() and framesRendered() is main-thread only;
/// render() runs on one render thread at a time (audio thread, wait-free). Stop the output
/// before destroying the graph.
class Graph {
public:
    explicit Graph(double sampleRate = 48000, int channels = 2, int blockFrames = 256);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    double sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    int blockFrames() const { return m_blockFrames; }

    /// The last node: what the output plays. Its volume is the graph's output volume.
    MixerNode* mainMixer() const { return m_mainMixer; }

    /// Makes a node of type T in this graph's format; it stays until remove().
    template <typename T, typename... Args> T* add(Args&&... args)
    {
        auto node = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        attach(std::move(node));
        return raw;
    }
    /// Takes the node out of the graph, with its connections and taps; it is freed once the
    /// render thread no longer uses it.
    void remove(Node* node);

    /// Feeds `from`'s output into `to`. A node that takes one input drops its old one. False
    /// when either node is not in this graph, `to` takes no input, or the link would make a
    /// loop.
    bool connect(Node* from, Node* to);
    void disconnect(Node* from, Node* to);
    /// Removes every link out of `from`.
    void disconnectOutputs(Node* from);
    std::vector<Node*> inputsOf(Node* node) const;

    /// Listens to `node`'s output in blocks of `blockFrames` frames.
    Tap* installTap(Node* node, int blockFrames);
    void removeTap(Tap* tap);
    /// Delivers every complete tap block now, on this thread (see Tap::drain).
    void drainTaps();

    /// How a render treats players whose reader is behind: in real time they play silence and
    /// count an underrun; offline the render waits for them, so nothing is missed however
    /// fast it runs.
    enum class Mode { RealTime, Offline };
    /// Who delivers the taps' blocks: the graph's tap worker, woken as a block is ready, or
    /// the caller of render(), which drains the taps itself soon after (an offline output,
    /// rendering on the thread that drains). The worker is then left asleep instead of being
    /// woken for blocks it would only contend for.
    enum class TapDelivery { Worker, Caller };
    /// Renders `frames` interleaved frames of the main mixer into `out`, in whole blocks
    /// (frames left over from the last block are served first). Audio thread, wait-free in
    /// real-time mode.
    void render(float* out, int64_t frames, Mode mode = Mode::RealTime,
                TapDelivery delivery = TapDelivery::Worker);
    /// Frames rendered since the graph was made (any thread).
    int64_t framesRendered() const { return m_framesRendered.load(std::memory_order_acquire); }

private:
    struct Entry {
        std::shared_ptr<Node> node;
        std::vector<Node*> inputs;
    };
    struct TapEntry {
        std::shared_ptr<Tap> tap;
        Node* node;
    };
    struct Wiring;
    struct TapWorker;

    void attach(std::shared_ptr<Node> node);
    Entry* find(Node* node);
    const Entry* find(const Node* node) const;
    bool feeds(Node* upstream, Node* node) const;
    void commit();
    void collect();
    void renderBlock();
    void stopTapWorker();

    const double m_rate;
    const int m_channels;
    const int m_blockFrames;
    MixerNode* m_mainMixer = nullptr;

    // Main-thread model of the wiring.
    std::vector<Entry> m_entries;
    std::vector<TapEntry> m_taps;
    /// Made with the first tap; delivers every tap's blocks on one thread.
    std::unique_ptr<TapWorker> m_tapWorker;

    // Hand-over to and from the render thread.
    std::atomic<Wiring*> m_pending{nullptr};
    SpscRing<Wiring*> m_retired{64};

    // Render thread only.
    Wiring* m_current = nullptr;
    int m_blockPos = 0;
    bool m_wakeTapWorker = true; // render thread
    std::atomic<int64_t> m_framesRendered{0};
};

} // namespace quorvane::audio
