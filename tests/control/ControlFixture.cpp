/*
 * Builds the engine, Auto DJ, carts, live microphone and control surface on one simulated clock
 * and moves them forward by hand. Each object is built after those it is handed, and the
 * destructor takes them down in the opposite order. Time passes only through step(), which
 * advances the clock, renders the same span of audio, delivers queued events and then ticks the
 * engine. settle() delivers events without moving time, and the bind helpers change one entry of
 * the surface's map.
 */
#include "ControlFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace quorvane::test {

ControlTest::ControlTest()
{
    auto options = PlayoutEngine::Options::offline(kRate);
    engine = std::make_unique<PlayoutEngine>(std::move(options));
    link = std::make_unique<PlayoutEngineLink>(*engine);
    dj = std::make_unique<AutoDJ>(*library, *clocks, *events, *link, nowPlaying);
    carts = std::make_unique<CartBank>(*engine, *db);
    QObject::connect(carts.get(), &CartBank::cartStarted, &nowPlaying, &NowPlayingCenter::cartStarted);
    QObject::connect(carts.get(), &CartBank::cartEnded, &nowPlaying, &NowPlayingCenter::cartEnded);
    fast = std::make_shared<FastMicInput>(mic.factory());
    live = std::make_unique<LiveMic>(*engine, fx, fast);
    surface = std::make_unique<ControlSurface>(*dj, *engine, *live, *carts, nowPlaying);
}

ControlTest::~ControlTest()
{
    // The surface was built on all the others, and the link, carts and microphone on the engine,
    // so the engine must go last.
    surface.reset();
    live.reset();
    carts.reset();
    dj.reset();
    link.reset();
    engine.reset();
}

float ControlTest::step()
{
    clock.advance(1.0 / PlayoutEngine::kTickHz);
    float peak = 0;
    for (const auto& channel : engine->renderOffline(kRate / PlayoutEngine::kTickHz))
        for (float s : channel)
            peak = std::max(peak, std::abs(s));
    // Events queued while rendering are delivered here, before tick() looks at the engine.
    QCoreApplication::processEvents();
    engine->tick();
    return peak;
}

float ControlTest::steps(double seconds)
{
    float peak = 0;
    // Adding 0.5 rounds to the nearest tick; without it a product of 11.999 would run 11 ticks
    // instead of 12.
    for (int i = 0; i < int(seconds * PlayoutEngine::kTickHz + 0.5); ++i)
        peak = step();
    return peak;
}

void ControlTest::settle()
{
    // Handling one event may queue another, so a single pass might not be enough.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

void ControlTest::loadPad(int slot, double seconds)
{
    const QString path = station.path(QStringLiteral("pad%1.wav").arg(slot));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(writeWav(path, {signals::sine(880, seconds, kRate, -12)}, kRate));
    ASSERT_TRUE(carts->assign(slot, path));
}

void ControlTest::bindMIDI(const QString& id, MIDIBinding binding)
{
    ControlMap map = surface->map();
    // Replaces an earlier message for this action but leaves other actions on the same message, so
    // a test can share one.
    map.midi[id] = binding;
    surface->setMap(map);
}

void ControlTest::bindKey(const QString& id, int key, Qt::KeyboardModifiers modifiers)
{
    ControlMap map = surface->map();
    map.keys[id] = KeyBinding{key, modifiers, ControlSurface::label(key, modifiers)};
    surface->setMap(map);
}

} // namespace quorvane::test
