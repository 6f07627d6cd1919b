#include "audio/graph/PlayerNode.h"

#include "audio/graph/FileSource.h"

#include <algorithm>

namespace quorvane::audio {

PlayerNode::PlayerNode() = default;

PlayerNode::~PlayerNode()
{
    // The graph frees a node only once no render can reach it, so every segment is ours now.
    m_segments.clear();
}

bool PlayerNode::load(const std::string& path, std::string* error)
{
    std::string reason;
    auto file = FileSource::open(path, sampleRate(), channels(), &reason);
    if (!file) {
        if (error)
            *error = reason;
        return false;
    }
    const int rate = file->fileRate();
    if (!load(std::move(file), error))
        return false;
    m_fileRate = rate;
    return true;
}

bool PlayerNode::load(std::unique_ptr<FrameSource> source, std::string* error)
{
    collect();
    if (!source || source->channels() != channels()) {
        if (error)
            *error = "The file couldn't be opened for playing.";
        return false;
    }
    m_estimatedFrames = source->estimatedFrames();
    m_fileRate = int(sampleRate());
    m_source = std::move(source);
    // New material: the last segment's source is no longer the one to schedule from.
    m_latest = nullptr;
    return true;
}

bool PlayerNode::schedule(int64_t startFrame, int64_t frameCount, std::string* error)
{
    collect();
    if (!m_source && m_latest) {
        // The loaded material is with the last segment's reader: take it back.
        m_source = m_latest->release();
    }
    if (!m_source) {
        if (error)
            *error = "Nothing is loaded to play.";
        return false;
    }
    if (frameCount < 1) {
        if (error)
            *error = "Nothing is left to play.";
        return false;
    }
    auto segment = std::make_unique<DecodeAhead>(std::move(m_source), channels(), sampleRate());
    if (!segment->preroll(startFrame, frameCount, error)) {
        m_source = segment->release();
        return false;
    }
    segment->start();
    DecodeAhead* raw = segment.get();
    if (!send({Op::Schedule, raw, m_scheduled + 1})) {
        m_source = segment->release();
        if (error)
            *error = "The player is not being rendered.";
        return false;
    }
    m_segments.push_back(std::move(segment));
    m_latest = raw;
    m_serial = ++m_scheduled;
    return true;
}

void PlayerNode::play()
{
    collect();
    if (send({Op::Play, nullptr}))
        m_playing = true;
}

void PlayerNode::pause()
{
    collect();
    send({Op::Pause, nullptr});
    m_playing = false;
}

void PlayerNode::stop()
{
    collect();
    send({Op::Stop, nullptr});
    m_playing = false;
    m_serial = 0;
}

bool PlayerNode::send(Command command)
{
    return m_commands.push(command);
}

void PlayerNode::collect()
{
    DecodeAhead* done = nullptr;
    while (m_retired.pop(done)) {
        if (done == m_latest) {
            // Stopped: keep its material, so it can be scheduled again without a reload.
            auto source = done->release();
            if (!m_source)
                m_source = std::move(source);
            m_latest = nullptr;
        }
        const auto it = std::find_if(m_segments.begin(), m_segments.end(),
                                     [done](const auto& s) { return s.get() == done; });
        if (it == m_segments.end())
            continue;
        std::unique_ptr<DecodeAhead> finished = std::move(*it);
        m_segments.erase(it);
        // A segment replaced while it played may still be reading: joining its reader here
        // would wait for the chunk it decodes.
        if (m_disposer)
            m_disposer(std::move(finished));
    }
}

void PlayerNode::retire(DecodeAhead* segment)
{
    // The ring holds far more than the segments a main thread can schedule between two
    // collections; should it ever be full, the segment stays owned by m_segments and is
    // freed with the player.
    if (segment)
        m_retired.push(segment);
}

void PlayerNode::process(std::span<Node* const>, int frames)
{
    Command command;
    while (m_commands.pop(command)) {
        switch (command.op) {
        case Op::Play:
            m_renderPlaying = true;
            break;
        case Op::Pause:
            m_renderPlaying = false;
            break;
        case Op::Stop:
            m_renderPlaying = false;
            retire(m_current);
            m_current = nullptr;
            m_currentSerial = 0;
            m_position.store(0, std::memory_order_release);
            m_segmentPlayed.store(0, std::memory_order_release);
            break;
        case Op::Schedule:
            retire(m_current);
            m_current = command.segment;
            m_currentSerial = command.serial;
            m_segmentPlayed.store(0, std::memory_order_release);
            break;
        }
    }

    AudioBuffer& out = outputBuffer();
    if (!m_renderPlaying) {
        // An idle player (a cart pad waiting to be fired) costs one clear, then nothing: its
        // buffer stays zero and mixers skip it.
        if (!outputSilent())
            out.clear(out.capacity());
        setOutputSilent(true);
        return;
    }
    setOutputSilent(false);
    int64_t got = 0;
    if (m_current) {
        if (renderingOffline())
            m_current->waitFor(frames);
        // Read the flag first: when it was already set, every frame was in the ring before
        // this take, so a short take is the end and not an underrun.
        const bool allRead = m_current->finished();
        got = m_current->take(out.data(), frames);
        if (got < frames) {
            if (allRead)
                m_doneSerial.store(m_currentSerial, std::memory_order_release);
            else
                m_underruns.fetch_add(1, std::memory_order_relaxed);
        }
        m_segmentPlayed.fetch_add(got, std::memory_order_acq_rel);
    }
    for (int c = 0; c < out.channels(); ++c)
        std::fill(out.channel(c) + got, out.channel(c) + frames, 0.0f);
    m_position.fetch_add(frames, std::memory_order_acq_rel);
}

} // namespace quorvane::audio
