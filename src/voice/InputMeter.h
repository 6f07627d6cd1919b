#pragma once

#include "core/Models.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace quorvane {

class FastMicInput;

/// The microphone level for the recording screens, with a peak-hold mark, without putting
/// anything on air. Several screens may show it at once: it counts its users, opens its own
/// input (a plain processor, so it shows the raw level) for the first and closes it after
/// the last. An input that does not open leaves the meter at 0, without a message.
///
/// Thread contract: main thread; the input's blocks arrive on the sound server's thread and
/// only raise the input's peak.
class InputMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kMeterHz = 15;
    static constexpr double kHoldSeconds = 1.5;
    static constexpr float kHoldFallPerTick = 0.01f;

    explicit InputMeter(std::shared_ptr<FastMicInput> input, double sampleRate = 48000,
                        QObject* parent = nullptr);
    ~InputMeter() override;

    float level() const { return m_level; }
    float peakHold() const { return m_peakHold; }
    int users() const { return m_users; }

    /// One more screen shows the meter; the first opens the microphone.
    void start();
    /// One screen fewer; the last (or a call with none) closes it and clears the meter.
    void stop();
    /// One meter step (the timer's; tests call it by hand).
    void tick();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<FastMicInput> m_input;
    const double m_rate;
    QTimer m_timer;
    float m_level = 0;
    float m_peakHold = 0;
    int m_users = 0;
    Date m_holdUntil = -1e300;
};

} // namespace quorvane
