#pragma once

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// The fixture's "micfeed" sink, whose monitor is the default source: to the program it is
// the presenter's microphone. It carries exact zeros all the time, as a real input delivers
// blocks all the time (an idle null sink would hand its monitor only the odd late burst),
// and plays what a test gives it on top. Tests that use it take the CTest lock "micfeed".
class MicFeed {
public:
    static constexpr int kRate = 44100;

    explicit MicFeed(const TempStation& station) : m_station(station)
    {
        m_zeros.start("pacat", {"--playback", "--raw", "--device=micfeed", "--format=float32le",
                                "--rate=44100", "--channels=1", "--latency-msec=20", "/dev/zero"});
        EXPECT_TRUE(m_zeros.waitForStarted(5000));
    }
    ~MicFeed()
    {
        m_player.kill();
        m_player.waitForFinished(5000);
        m_zeros.kill();
        m_zeros.waitForFinished(5000);
    }

    void play(const Samples& samples)
    {
        const QString wav = m_station.path(QString("feed-%1.wav").arg(m_count++));
        ASSERT_TRUE(writeWav(wav, {samples}, kRate, true));
        play(wav);
    }
    /// Plays a sound file (a spoken WAV) into the microphone.
    void play(const QString& wav)
    {
        m_player.start("paplay", {"--device=micfeed", wav});
        ASSERT_TRUE(m_player.waitForStarted(5000));
    }
    /// Runs the event loop until the sound has been played.
    bool waitUntilPlayed()
    {
        return QTest::qWaitFor([&] { return m_player.state() == QProcess::NotRunning; }, 20000) &&
               m_player.exitCode() == 0;
    }

private:
    const TempStation& m_station;
    QProcess m_zeros;
    QProcess m_player;
    int m_count = 0;
};

} // namespace quorvane::test
