/*
 * Runs a real playout engine with null output behind a streaming hub and a scripted Icecast
 * server. Connecting the server must start the stopped engine and bring its output to the socket
 * as ADTS frames; disconnecting must take the PCM subscriber off the engine again.
 */
#include "streaming/EngineFeed.h"
#include "FakeServers.h"
#include "streaming/IcecastClient.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "core/StationDefaults.h"
#include "streaming/StreamingHub.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;

TEST(EngineFeed, AStreamGoingLiveStartsTheEngineAndCarriesItsOutput)
{
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    // The scale is static and outlives the test, so the last line sets it back to 1.
    IcecastClient::setTimeScaleForTesting(0.02);
    auto options = PlayoutEngine::Options::nullOutput();
    PlayoutEngine engine(std::move(options));
    ASSERT_FALSE(engine.isRunning());
    EngineFeed feed(engine);
    EXPECT_EQ(feed.outputSampleRate(), 48000);
    NowPlayingCenter center;
    test::ScriptedServer server({test::Script{"HTTP/1.0 200 OK\r\n\r\n", false}});
    StreamingHub hub(feed, center);
    const QUuid id = hub.addServer();
    StreamingConfig c = hub.config();
    c.servers[0].port = server.port();
    hub.setConfig(c);
    hub.connect(id);
    // The engine is started on the main thread once the stream is live, and its silence
    // arrives as ADTS frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isRunning(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto c = server.connections();
            // FF F1 opens an ADTS header, so more than five of them show a running stream and not
            // a single frame.
            return !c.empty() && c[0].count("\xFF\xF1") > 5;
        },
        10000));
    hub.disconnect(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine.hasPcmSubscribers(); }, 5000));
    IcecastClient::setTimeScaleForTesting(1);
}
