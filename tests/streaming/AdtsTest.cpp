#include "streaming/Adts.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(Adts, HeaderVectors)
{
    struct Case {
        double rate;
        int channels;
        int packetBytes;
        QByteArray header;
    };
    const Case cases[] = {
        {48000, 2, 371, QByteArray::fromHex("FFF14C802F5FFC")},
        {44100, 2, 0, QByteArray::fromHex("FFF1508000FFFC")},
        {44100, 1, 400, QByteArray::fromHex("FFF1504032FFFC")},
        {8000, 2, 100, QByteArray::fromHex("FFF16C800D7FFC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const QByteArray packet(c.packetBytes, 'x');
        const QByteArray frame = Adts::frame(packet, c.rate, c.channels);
        EXPECT_EQ(frame.left(7).toHex(), c.header.toHex());
        EXPECT_EQ(frame.mid(7), packet);
    }
}

TEST(Adts, RefusesAHeaderThatWouldMislabelThePacket)
{
    // A rate outside the table, a fractional rate or a packet longer than the 13-bit length
    // field would give a header that lies about the audio: no frame at all.
    EXPECT_TRUE(Adts::frame("abc", 7350, 2).isEmpty());
    EXPECT_TRUE(Adts::frame("abc", 192000, 2).isEmpty());
    EXPECT_TRUE(Adts::frame("abc", 44100.5, 2).isEmpty());
    EXPECT_TRUE(Adts::frame("abc", 44100, 0).isEmpty());
    EXPECT_TRUE(Adts::frame(QByteArray(Adts::kMaxPacketBytes + 1, 'x'), 44100, 2).isEmpty());
    EXPECT_EQ(Adts::frame(QByteArray(Adts::kMaxPacketBytes, 'x'), 44100, 2).size(), 8191);
}
