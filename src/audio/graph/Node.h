#pragma once

#include "audio/graph/AudioBuffer.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace quorvane::audio {

class Graph;

/// One processing step of a Graph: it renders one block into its own output buffer, from the
/// output buffers of its inputs (already rendered this block). Every node of a graph has the
/// graph's rate and channel count.
///
/// Each node has a volume: the gain its output carries into whatever it feeds (for a player,
/// the volume its mixer hears; for a mixer, the mixer's output volume). A change glides over
/// one block, so volume steps never click.
///
/// Thread contract: the control side (constructor, setVolume, subclasses' setters) belongs to
/// the main thread; process() and everything it calls run on the render thread, wait-free.
class Node {
public:
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// How many inputs the node takes: 0 for a source, 1 for an effect, -1 for any number.
    virtual int maxInputs() const { return 0; }

    void setVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }
    /// Sets the volume without the glide, from the next block on: for a node that starts
    /// from silence, where a glide from its old volume would be heard.
    void jumpToVolume(float volume)
    {
        m_volume.store(volume, std::memory_order_relaxed);
        m_jump.store(true, std::memory_order_release);
    }
    float volume() const { return m_volume.load(std::memory_order_relaxed); }

    /// The block rendered last (render thread, or any thread while nothing renders).
    const AudioBuffer& output() const { return m_output; }
    /// Render thread: the block rendered last is all zeros, so a mixer may skip it.
    bool outputSilent() const { return m_silent; }

    double sampleRate() const { return m_rate; }
    int channels() const { return m_output.channels(); }
    int blockFrames() const { return m_output.capacity(); }

    /// Marks a render on this thread as offline for its length (see Graph::Mode).
    class OfflineScope {
    public:
        explicit OfflineScope(bool offline);
        ~OfflineScope();
        OfflineScope(const OfflineScope&) = delete;
        OfflineScope& operator=(const OfflineScope&) = delete;

    private:
        bool m_previous;
    };

    /// Marks one Graph::render call on this thread for its length (see renderCallSerial()).
    class CallScope {
    public:
        explicit CallScope(int64_t frames);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        uint64_t m_previousSerial;
        int64_t m_previousFrames;
    };

protected:
    Node() = default;

    /// Audio thread: the render running on this thread may wait for readers.
    static bool renderingOffline();
    /// Audio thread: the render call this block belongs to, a number that changes with each
    /// call (0 outside any) and the frames it asks for. An output asks for its whole request
    /// in one call, so a reader of a live input sees here how much it must have in hand.
    static uint64_t renderCallSerial();
    static int64_t renderCallFrames();

    /// Main thread, once, when the node joins a graph: the format it renders in. Subclasses
    /// allocate their render-side storage here and call the base.
    virtual void prepare(double sampleRate, int channels, int blockFrames);

    /// Audio thread, wait-free: renders `frames` frames (at most blockFrames()) into
    /// outputBuffer(), reading inputs[i]->output().
    virtual void process(std::span<Node* const> inputs, int frames) = 0;

    AudioBuffer& outputBuffer() { return m_output; }
    /// Audio thread: process() says whether the block it rendered is all zeros.
    void setOutputSilent(bool silent) { m_silent = silent; }

private:
    friend class Graph;
    /// Audio thread: process() and then the volume glide.
    void renderBlock(std::span<Node* const> inputs, int frames);

    AudioBuffer m_output;
    double m_rate = 0;
    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_jump{false};
    float m_appliedVolume = 1.0f; // render thread only
    bool m_rendered = false;      // render thread only
    bool m_silent = false;        // render thread only
};

} // namespace quorvane::audio
