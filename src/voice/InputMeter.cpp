/*
 * Turns a microphone's peaks into a meter level and a hold mark. The first start() opens the input
 * and runs the timer, whose tick() updates both values; the last stop() ends this and clears them.
 */
#include "voice/InputMeter.h"

#include "core/Clock.h"
#include "voice/FastMicInput.h"
#include "voice/MicRecorder.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

InputMeter::InputMeter(std::shared_ptr<FastMicInput> input, double sampleRate, QObject* parent)
    : QObject(parent), m_input(std::move(input)), m_rate(sampleRate)
{
    // The meter shows the microphone as it comes: no gain, no gate, no chorus.
    audio::VoiceDSP& dsp = m_input->dsp();
    dsp.setGainLinear(1);
    dsp.setGateAmount(0);
    dsp.setChorusOn(false);
    m_timer.setInterval(1000 / kMeterHz);
    connect(&m_timer, &QTimer::timeout, this, &InputMeter::tick);
}

InputMeter::~InputMeter()
{
    m_input->stop();
}

void InputMeter::start()
{
    if (m_users++ > 0)
        return;
    // A failed opening is undone at once, but the timer and the user count carry on, so each
    // start() still pairs with one stop().
    if (!m_input->prepare(m_rate) || !m_input->start())
        m_input->stop();
    m_timer.start();
}

void InputMeter::stop()
{
    if (m_users >= 2) {
        --m_users;
        return;
    }
    m_users = 0;
    m_timer.stop();
    m_level = 0;
    m_peakHold = 0;
    m_input->stop();
    Q_EMIT changed();
}

void InputMeter::tick()
{
    const float peak = std::max(m_input->takePeak(), 1e-9f);
    const float v = MicRecorder::meterValue(20.0f * std::log10(std::max(peak, 1e-9f)));
    // Rises at once and falls by at most a fifth per tick: 1, 0.8, 0.64.
    m_level = std::max(v, m_level * 0.8f);
    const Date now = Clock::current().now();
    // An equal peak counts too and renews the hold time.
    if (m_peakHold <= v) {
        m_peakHold = v;
        m_holdUntil = now + kHoldSeconds;
    } else if (now > m_holdUntil) {
        m_peakHold = std::max(v, m_peakHold - kHoldFallPerTick);
    }
    Q_EMIT changed();
}

} // namespace quorvane
