#pragma once

#include "audio/graph/DecodeAhead.h"
#include "audio/graph/FrameSource.h"
#include "audio/graph/Node.h"
#include "audio/rt/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::audio {

/// Plays one sample-exact segment of a file (or of any FrameSource): load() opens it in the
/// graph's format, schedule() seeks to the segment's first frame and reads its start at once,
/// and a DecodeAhead thread keeps reading ahead while it plays. The render thread only copies
/// from that ring: when the reader falls behind it plays silence and counts an underrun, it
/// never waits.
///
/// All frame numbers are frames at the graph's rate. The render position is the number of
/// frames rendered while playing since the last play() after a stop() (the player's own time,
/// which keeps running past the segment's end, as silence); the main thread reads it to find
/// where a deck is. play, pause and stop reach the render thread through a command ring.
///
/// Thread contract: everything public is main-thread only, except the counters, which any
/// thread may read.
class PlayerNode : public Node {
public:
    PlayerNode();
    ~PlayerNode() override;

    /// Opens a local audio file for the next schedule(), decoded to the graph's rate and
    /// channel count. False with the decoder's plain-English *error when it can't be opened.
    bool load(const std::string& path, std::string* error = nullptr);
    /// Opens `source` for the next schedule(); it must deliver the graph's channel count.
    bool load(std::unique_ptr<FrameSource> source, std::string* error = nullptr);
    /// Takes the segments the player is done with, to free them (join their reader, close
    /// their file) away from the main thread; without one they are freed where they are found.
    using Disposer = std::function<void(std::unique_ptr<DecodeAhead>)>;
    void setDisposer(Disposer disposer) { m_disposer = std::move(disposer); }

    /// The loaded file's own sample rate (the graph's for other sources).
    int fileRate() const { return m_fileRate; }
    /// Frames of the loaded material as far as known (the header's figure for a file).
    int64_t estimatedFrames() const { return m_estimatedFrames; }

    /// Replaces whatever was scheduled by the `frameCount` frames from `startFrame` of the
    /// loaded material; plays when play() is (or was) called. False with a plain-English
    /// *error when nothing is loaded, the segment is empty or the material can't be read.
    bool schedule(int64_t startFrame, int64_t frameCount, std::string* error = nullptr);

    void play();
    void pause();
    /// Stops, drops the scheduled segment and puts the render position back to 0.
    void stop();
    /// What the main thread last asked for (play without a later pause or stop).
    bool isPlaying() const { return m_playing; }

    int64_t renderPosition() const { return m_position.load(std::memory_order_acquire); }
    /// Frames of the scheduled segment played so far.
    int64_t segmentFramesPlayed() const { return m_segmentPlayed.load(std::memory_order_acquire); }
    /// Every frame of the segment scheduled last has been played (false with none scheduled,
    /// and after stop). A segment replaced before the render thread took it never reads as
    /// finished on account of the one before. Main thread.
    bool segmentFinished() const
    {
        return m_serial != 0 && m_doneSerial.load(std::memory_order_acquire) == m_serial;
    }
    /// Blocks in which the reader had not kept up.
    int64_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }

protected:
    void process(std::span<Node* const> inputs, int frames) override;

private:
    enum class Op { Play, Pause, Stop, Schedule };
    struct Command {
        Op op = Op::Stop;
        DecodeAhead* segment = nullptr;
        uint64_t serial = 0;
    };

    bool send(Command command);
    /// Main thread: frees the segments the render thread is done with.
    void collect();
    /// Audio thread: hands a segment back to the main thread.
    void retire(DecodeAhead* segment);

    // Main thread.
    std::unique_ptr<FrameSource> m_source;
    int64_t m_estimatedFrames = 0;
    int m_fileRate = 0;
    std::vector<std::unique_ptr<DecodeAhead>> m_segments; // every segment not yet freed
    Disposer m_disposer;
    DecodeAhead* m_latest = nullptr;
    bool m_playing = false;
    uint64_t m_scheduled = 0; // segments scheduled so far
    uint64_t m_serial = 0;    // the number of the segment scheduled last; 0 after stop

    SpscRing<Command> m_commands{256};
    SpscRing<DecodeAhead*> m_retired{256};

    // Render thread.
    DecodeAhead* m_current = nullptr;
    uint64_t m_currentSerial = 0;
    bool m_renderPlaying = false;

    std::atomic<int64_t> m_position{0};
    std::atomic<int64_t> m_segmentPlayed{0};
    std::atomic<uint64_t> m_doneSerial{0}; // the segment played to its end
    std::atomic<int64_t> m_underruns{0};
};

} // namespace quorvane::audio
