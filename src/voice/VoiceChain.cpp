/*
 * Turns one settings record into the state of four audio units. The constructor builds the units
 * and attach() moves them into graph nodes, while plain pointers kept beside them let apply() go
 * on setting their parameters. apply() also stores the on/off switches, and pushBypass() turns
 * those into node bypasses once nodes exist. tailSeconds() needs no chain: it estimates from the
 * settings alone how long a render must run on.
 */
#include "voice/VoiceChain.h"

#include "audio/dsp/Delay.h"
#include "audio/dsp/Dynamics.h"
#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

audio::ReverbFactoryPreset factoryRoom(VoiceFXSettings::ReverbRoom room)
{
    using R = VoiceFXSettings::ReverbRoom;
    using F = audio::ReverbFactoryPreset;
    switch (room) {
    case R::smallRoom:
        return F::smallRoom;
    case R::mediumRoom:
        return F::mediumRoom;
    case R::plate:
        return F::plate;
    case R::mediumHall:
        return F::mediumHall;
    case R::largeHall:
        return F::largeHall;
    case R::cathedral:
        return F::cathedral;
    }
    return F::plate;
}

// std::clamp with a value that is not a number would pass it on; the units would then take
// their defaults, but the mapping stays readable with the low end instead.
float clamped(float value, float low, float high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

} // namespace

// The plain pointers are taken from the owning ones, which works because the owners are declared
// first in the class and so are initialised first.
VoiceChain::VoiceChain()
    : m_ownEq(std::make_unique<audio::Equalizer>(kBands)),
      m_ownCompressor(std::make_unique<audio::Dynamics>()), m_ownDelay(std::make_unique<audio::Delay>()),
      m_ownReverb(std::make_unique<audio::Reverb>()), m_eq(m_ownEq.get()),
      m_compressor(m_ownCompressor.get()), m_delay(m_ownDelay.get()), m_reverb(m_ownReverb.get())
{}

// Defined here, where the unit types are complete; the header only forward-declares them, and
// unique_ptr needs the full type to delete.
VoiceChain::~VoiceChain() = default;

void VoiceChain::attach(audio::Graph& graph)
{
    // m_eqNode doubles as the "attached" mark. A second pass would hand over owners that the first
    // has already emptied.
    if (m_eqNode)
        return;
    m_eqNode = graph.add<audio::EffectNode>(std::move(m_ownEq));
    m_compressorNode = graph.add<audio::EffectNode>(std::move(m_ownCompressor));
    m_delayNode = graph.add<audio::EffectNode>(std::move(m_ownDelay));
    m_reverbNode = graph.add<audio::EffectNode>(std::move(m_ownReverb));
    pushBypass();
}

void VoiceChain::connectInternally(audio::Graph& graph)
{
    if (!m_eqNode)
        return;
    // This also clears what the reverb feeds, so the destination must be connected to output()
    // afterwards. A source already connected to input() is kept, since only outputs are cut.
    for (audio::EffectNode* node : {m_eqNode, m_compressorNode, m_delayNode, m_reverbNode})
        graph.disconnectOutputs(node);
    graph.connect(m_eqNode, m_compressorNode);
    graph.connect(m_compressorNode, m_delayNode);
    graph.connect(m_delayNode, m_reverbNode);
}

void VoiceChain::apply(const VoiceFXSettings& s)
{
    using audio::FilterType;
    struct BandSpec {
        FilterType type;
        float frequency;
        float bandwidth;
        float gain;
    };
    const BandSpec bands[kBands] = {
        {FilterType::highPass, s.lowCutHz, 0.5f, 0},        {FilterType::lowShelf, 110, 0.5f, s.bassDB},
        {FilterType::parametric, 220, 1.0f, s.warmthDB},    {FilterType::parametric, 400, 1.0f, s.mudCutDB},
        {FilterType::parametric, 3200, 1.2f, s.presenceDB}, {FilterType::highShelf, 10000, 0.5f, s.airDB},
    };
    for (int i = 0; i < kBands; ++i)
        m_eq->setBand(i, {bands[i].type, bands[i].frequency, bands[i].bandwidth, bands[i].gain, false});
    m_eq->setGlobalGain(0);

    const float a = clamped(s.compression, 0, 1);
    // Starts from the current parameters, so fields not set below keep their values. At
    // compression 0.65 and boost 3 the threshold is -22.3, the headroom 6.85 and the master gain
    // 8.2.
    audio::Dynamics::Parameters dynamics = m_compressor->parameters();
    dynamics.threshold = -8 - 22 * a;
    dynamics.headRoom = 14 - 11 * a;
    dynamics.attackTime = 0.003f;
    dynamics.releaseTime = 0.15f;
    dynamics.masterGain = 8 * a + s.voiceBoostDB;
    m_compressor->setParameters(dynamics);

    audio::Delay::Parameters delay;
    // Milliseconds become seconds and fractions become percentages: 220 ms gives 0.22, feedback
    // 0.25 gives 25. Feedback stops at 80, so repeats keep dying away.
    delay.delayTime = clamped(s.delayMs, 10, 1500) / 1000;
    delay.feedback = clamped(s.delayFeedback, 0, 0.8f) * 100;
    delay.lowPassCutoff = 6000;
    delay.wetDryMix = clamped(s.delayMix, 0, 1) * 100;
    m_delay->setParameters(delay);

    // An empty m_loadedRoom differs from every room, so the first apply() loads one; later calls
    // reload only on a change of room, not of mix.
    if (m_loadedRoom != s.reverbRoom) {
        m_reverb->loadFactoryPreset(factoryRoom(s.reverbRoom));
        m_loadedRoom = s.reverbRoom;
        ++m_roomLoads;
    }
    m_reverb->setDryWetMix(clamped(s.reverbMix, 0, 1) * 100);

    m_enabled = s.enabled;
    m_delayOn = s.delayOn;
    m_reverbOn = s.reverbOn;
    pushBypass();
}

void VoiceChain::pushBypass()
{
    if (!m_eqNode)
        return;
    m_eqNode->setBypass(!m_enabled);
    m_compressorNode->setBypass(!m_enabled);
    m_delayNode->setBypass(!(m_enabled && m_delayOn));
    m_reverbNode->setBypass(!(m_enabled && m_reverbOn));
}

double VoiceChain::tailSeconds(const VoiceFXSettings& s)
{
    if (!s.enabled)
        return 0;
    // One delay time plus six more scaled by the feedback: 220 ms at 0.25 gives 0.55 s. With 0.0
    // as the first argument, std::max turns a NaN product into 0.
    const double delayTail =
        s.delayOn ? std::max(0.0, (1 + 6 * double(s.delayFeedback)) * double(s.delayMs) / 1000) : 0.0;
    const double reverbTail =
        s.reverbOn ? (s.reverbRoom == VoiceFXSettings::ReverbRoom::cathedral ? 4.0 : 2.5) : 0.0;
    const double tail = std::max(delayTail, reverbTail);
    return std::isnan(tail) ? 0.0 : std::min(tail, 6.0);
}

} // namespace quorvane
