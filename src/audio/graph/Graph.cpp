#include "audio/graph/Graph.h"

#include "audio/rt/RtAllocGuard.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace quorvane::audio {

/// What the render thread walks each block: nodes in render order (inputs before the nodes
/// they feed), each with its inputs and taps. Built whole on the main thread, never changed.
struct Graph::Wiring {
    struct Step {
        Node* node;
        size_t firstInput, inputCount;
        size_t firstTap, tapCount;
    };
    std::vector<Step> steps;
    std::vector<Node*> inputs;
    std::vector<Tap*> taps;
    // Keeps every node and tap of this wiring alive while the render thread may use it.
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<std::shared_ptr<Tap>> tapOwners;
};

/// The one thread that delivers the blocks of every tap of the graph. It drains the taps of
/// the latest wiring the main thread published to it; a tap that leaves the graph is kept
/// alive by that list until the worker is done with it.
struct Graph::TapWorker {
    Wakeup wake;
    std::atomic<bool> quit{false};
    std::mutex lock;
    std::shared_ptr<const std::vector<std::shared_ptr<Tap>>> taps =
        std::make_shared<std::vector<std::shared_ptr<Tap>>>();
    std::thread thread;

    void run()
    {
        while (!quit.load()) {
            // The timeout only bounds how late a missed wake-up can be noticed.
            wake.wait(std::chrono::milliseconds(100));
            std::shared_ptr<const std::vector<std::shared_ptr<Tap>>> current;
            {
                std::lock_guard guard(lock);
                current = taps;
            }
            for (const auto& tap : *current) {
                if (quit.load())
                    break;
                tap->drain();
            }
        }
    }
};

Graph::Graph(double sampleRate, int channels, int blockFrames)
    : m_rate(sampleRate > 0 ? sampleRate : 48000), m_channels(std::max(1, channels)),
      m_blockFrames(std::max(1, blockFrames))
{
    m_mainMixer = add<MixerNode>();
}

Graph::~Graph()
{
    stopTapWorker();
    collect();
    delete m_pending.exchange(nullptr);
    delete m_current;
}

void Graph::attach(std::shared_ptr<Node> node)
{
    node->prepare(m_rate, m_channels, m_blockFrames);
    m_entries.push_back({std::move(node), {}});
}

Graph::Entry* Graph::find(Node* node)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [node](const Entry& e) { return e.node.get() == node; });
    return it == m_entries.end() ? nullptr : &*it;
}

const Graph::Entry* Graph::find(const Node* node) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [node](const Entry& e) { return e.node.get() == node; });
    return it == m_entries.end() ? nullptr : &*it;
}

void Graph::remove(Node* node)
{
    if (node == m_mainMixer || !find(node))
        return;
    for (Entry& e : m_entries)
        std::erase(e.inputs, node);
    std::erase_if(m_taps, [node](const TapEntry& t) { return t.node == node; });
    std::erase_if(m_entries, [node](const Entry& e) { return e.node.get() == node; });
    commit();
}

bool Graph::feeds(Node* upstream, Node* node) const
{
    // True when `upstream` is `node` or among the nodes `node` reads from.
    if (upstream == node)
        return true;
    const Entry* e = find(node);
    if (!e)
        return false;
    return std::any_of(e->inputs.begin(), e->inputs.end(), [&](Node* in) { return feeds(upstream, in); });
}

bool Graph::connect(Node* from, Node* to)
{
    Entry* target = find(to);
    if (!find(from) || !target || to->maxInputs() == 0 || feeds(to, from))
        return false;
    if (std::find(target->inputs.begin(), target->inputs.end(), from) != target->inputs.end())
        return true;
    if (to->maxInputs() == 1)
        target->inputs.clear();
    else if (to->maxInputs() > 0 && int(target->inputs.size()) >= to->maxInputs())
        return false;
    target->inputs.push_back(from);
    commit();
    return true;
}

void Graph::disconnect(Node* from, Node* to)
{
    if (Entry* target = find(to)) {
        std::erase(target->inputs, from);
        commit();
    }
}

void Graph::disconnectOutputs(Node* from)
{
    for (Entry& e : m_entries)
        std::erase(e.inputs, from);
    commit();
}

std::vector<Node*> Graph::inputsOf(Node* node) const
{
    const Entry* e = find(node);
    return e ? e->inputs : std::vector<Node*>{};
}

void Graph::stopTapWorker()
{
    if (!m_tapWorker)
        return;
    m_tapWorker->quit.store(true);
    m_tapWorker->wake.notify();
    m_tapWorker->thread.join();
}

Tap* Graph::installTap(Node* node, int blockFrames)
{
    if (!find(node))
        return nullptr;
    if (!m_tapWorker) {
        m_tapWorker = std::make_unique<TapWorker>();
        m_tapWorker->thread = std::thread([worker = m_tapWorker.get()] { worker->run(); });
    }
    std::shared_ptr<Tap> tap(new Tap(m_rate, m_channels, blockFrames, m_blockFrames, m_tapWorker->wake));
    Tap* raw = tap.get();
    m_taps.push_back({std::move(tap), node});
    commit();
    return raw;
}

void Graph::removeTap(Tap* tap)
{
    std::erase_if(m_taps, [tap](const TapEntry& t) { return t.tap.get() == tap; });
    commit();
}

void Graph::drainTaps()
{
    for (const TapEntry& t : m_taps)
        t.tap->drain();
}

void Graph::commit()
{
    collect();
    auto wiring = std::make_unique<Wiring>();
    // Depth-first from the main mixer, inputs first, so every node renders after its inputs.
    std::vector<const Entry*> order;
    std::vector<const Entry*> visiting;
    auto visit = [&](auto&& self, const Entry* e) -> void {
        if (std::find(order.begin(), order.end(), e) != order.end())
            return;
        for (Node* in : e->inputs)
            if (const Entry* ie = find(in))
                self(self, ie);
        order.push_back(e);
    };
    visit(visit, find(m_mainMixer));
    for (const Entry* e : order) {
        Wiring::Step step{e->node.get(), wiring->inputs.size(), e->inputs.size(), wiring->taps.size(), 0};
        wiring->inputs.insert(wiring->inputs.end(), e->inputs.begin(), e->inputs.end());
        for (const TapEntry& t : m_taps) {
            if (t.node == e->node.get()) {
                wiring->taps.push_back(t.tap.get());
                wiring->tapOwners.push_back(t.tap);
                ++step.tapCount;
            }
        }
        wiring->steps.push_back(step);
    }
    // Nodes and taps outside the render order are kept too, so a wiring never outlives them.
    for (const Entry& e : m_entries)
        wiring->nodes.push_back(e.node);
    for (const TapEntry& t : m_taps)
        wiring->tapOwners.push_back(t.tap);
    if (m_tapWorker) {
        auto taps = std::make_shared<std::vector<std::shared_ptr<Tap>>>();
        for (const TapEntry& t : m_taps)
            taps->push_back(t.tap);
        std::lock_guard guard(m_tapWorker->lock);
        m_tapWorker->taps = std::move(taps);
    }
    // A wiring still pending was never seen by the render thread: it can go right away.
    delete m_pending.exchange(wiring.release(), std::memory_order_acq_rel);
}

void Graph::collect()
{
    Wiring* old = nullptr;
    while (m_retired.pop(old))
        delete old;
}

void Graph::renderBlock()
{
    if (m_retired.size() < m_retired.capacity()) {
        if (Wiring* next = m_pending.exchange(nullptr, std::memory_order_acq_rel)) {
            if (m_current)
                m_retired.push(m_current);
            m_current = next;
        }
    }
    if (!m_current) {
        m_mainMixer->outputBuffer().clear(m_blockFrames);
        return;
    }
    for (const Wiring::Step& step : m_current->steps) {
        step.node->renderBlock(
            std::span<Node* const>(m_current->inputs.data() + step.firstInput, step.inputCount),
            m_blockFrames);
        for (size_t t = 0; t < step.tapCount; ++t)
            m_current->taps[step.firstTap + t]->capture(step.node->output(), m_blockFrames, m_wakeTapWorker);
    }
}

void Graph::render(float* out, int64_t frames, Mode mode, TapDelivery delivery)
{
    RtAllocGuard::Scope guard;
    const Node::OfflineScope offline(mode == Mode::Offline);
    const Node::CallScope call(frames);
    m_wakeTapWorker = delivery == TapDelivery::Worker;
    const AudioBuffer& mix = m_mainMixer->output();
    int64_t done = 0;
    while (done < frames) {
        if (m_blockPos == 0 || m_blockPos >= m_blockFrames) {
            renderBlock();
            m_blockPos = 0;
        }
        const int64_t n = std::min<int64_t>(frames - done, m_blockFrames - m_blockPos);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < m_channels; ++c)
                out[(done + i) * m_channels + c] = mix.channel(c)[m_blockPos + i];
        m_blockPos += int(n);
        done += n;
    }
    m_framesRendered.fetch_add(frames, std::memory_order_acq_rel);
}

} // namespace quorvane::audio
