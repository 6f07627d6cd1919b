#include "core/Clock.h"
#include "core/SafeFileWrite.h"
#include "streaming/MetadataExporter.h"
#include "support/TempStation.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace quorvane;

namespace {
// 2024-05-01 08:30:00 UTC.
constexpr Date kStart = 1714552200;

NowPlayingInfo song(const QString& title, const QString& artist, Date startedAt,
                    TrackType type = TrackType::music)
{
    NowPlayingInfo i;
    i.title = title;
    i.artist = artist;
    i.type = type;
    i.category = "Jazz/Modal";
    i.duration = 337.6;
    i.startedAt = startedAt;
    return i;
}

QString read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

class MetadataExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        settings.enabled = true;
        settings.folderPath = station.path("x").chopped(1) + "export";
    }
    void TearDown() override
    {
        qputenv("TZ", m_tz);
        tzset();
    }
    QString file(const char* name) const { return settings.folderPath + "/" + name; }

    test::TempStation station;
    SimulatedClock clock{kStart + 60};
    ExportSettings settings;
    const QSet<QString> announced{"music", "sermon"};
    QByteArray m_tz;
};
} // namespace

TEST_F(MetadataExporterTest, WritesTheFourFiles)
{
    NowPlayingInfo current = song("Blue in Green", "Miles Davis", kStart);
    current.nextTitle = "So/What";
    current.nextArtist = "Miles Davis";
    NowPlayingInfo jingle = song("Station ID", "", kStart - 10, TrackType::jingle);
    NowPlayingInfo cart;
    cart.title = "Traffic & <News>";
    cart.isCart = true;
    cart.category = "Cart";
    cart.duration = 20;
    cart.startedAt = kStart - 30;
    const NowPlayingInfo older = song("Title & <Tag>", "A > B", kStart - 400);
    MetadataExporter exporter;
    ASSERT_EQ(exporter.write(current, {current, jingle, cart, older}, settings, announced, "", "Night Owl"),
              std::nullopt);
    EXPECT_EQ(exporter.lastWriteAt(), kStart + 60);

    EXPECT_EQ(read(file("nowplaying.txt")), "Miles Davis - Blue in Green");
    EXPECT_EQ(read(file("history.txt")), "08:30:00  Miles Davis - Blue in Green\n"
                                         "08:29:30  Traffic & <News>\n"
                                         "08:23:20  A > B - Title & <Tag>");
    EXPECT_EQ(read(file("nowplaying.json")), R"({
    "current": {
        "artist": "Miles Davis",
        "category": "Jazz/Modal",
        "duration": 337,
        "startedAt": "2024-05-01T08:30:00Z",
        "title": "Blue in Green",
        "type": "music"
    },
    "display": "Miles Davis - Blue in Green",
    "history": [
        {
            "artist": "Miles Davis",
            "category": "Jazz/Modal",
            "duration": 337,
            "startedAt": "2024-05-01T08:30:00Z",
            "title": "Blue in Green",
            "type": "music"
        },
        {
            "artist": "",
            "category": "Cart",
            "duration": 20,
            "startedAt": "2024-05-01T08:29:30Z",
            "title": "Traffic & <News>",
            "type": "cart"
        },
        {
            "artist": "A > B",
            "category": "Jazz/Modal",
            "duration": 337,
            "startedAt": "2024-05-01T08:23:20Z",
            "title": "Title & <Tag>",
            "type": "music"
        }
    ],
    "next": {
        "artist": "Miles Davis",
        "title": "So/What"
    },
    "onAir": true,
    "station": "Night Owl"
}
)");
    const QString html = read(file("index.html"));
    EXPECT_TRUE(html.startsWith(
        "<!doctype html><html><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"refresh\" content=\"5\">\n<title>Night Owl \u2014 Now Playing</title>\n"));
    EXPECT_TRUE(html.contains(
        "<h1>Night Owl \u00b7 Now playing</h1><div class=\"now\">Miles Davis - Blue in Green</div>\n"));
    EXPECT_TRUE(
        html.contains("<h1>Recently played</h1><ul><li><span>08:30:00</span> Miles Davis - Blue in Green</li>"
                      "<li><span>08:29:30</span> Traffic &amp; &lt;News&gt;</li>"
                      "<li><span>08:23:20</span> A &gt; B - Title &amp; &lt;Tag&gt;</li></ul>\n"));
    EXPECT_TRUE(html.endsWith("<a href=\"history.txt\">history.txt</a></p>\n</body></html>"));
}

TEST_F(MetadataExporterTest, IdleUnannouncedAndCountedHistories)
{
    MetadataExporter exporter;
    const NowPlayingInfo jingle = song("ID", "", kStart, TrackType::jingle);
    const std::vector<NowPlayingInfo> history = {song("C", "", kStart), song("B", "", kStart - 60),
                                                 song("A", "", kStart - 120)};
    struct Case {
        const char* what;
        NowPlayingInfo current;
        int64_t count;
        QString templateText, fallback, station, text;
        int lines;
        bool onAir;
    };
    const Case cases[] = {
        {"idle gives the fallback", NowPlayingInfo::idle(), 20, "%artist% - %title%", "Music 24/7", "Owl",
         "Music 24/7", 3, false},
        {"idle without fallback gives the station", NowPlayingInfo::idle(), 20, "%artist% - %title%", "",
         "Owl", "Owl", 3, false},
        {"idle without either is empty", NowPlayingInfo::idle(), 2, "%artist% - %title%", "", "", "", 2,
         false},
        {"unannounced type is not on air", jingle, 0, "%artist% - %title%", "", "Owl", "Owl", 1, false},
        {"no artist drops the dash", song("Solo", "", kStart), 20, "%artist% - %title%", "", "Owl", "Solo", 3,
         true},
        {"empty template", song("Solo", "X", kStart), 20, "", "", "Owl", "", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.historyCount = c.count;
        settings.templateText = c.templateText;
        ASSERT_EQ(exporter.write(c.current, history, settings, announced, c.fallback, c.station),
                  std::nullopt);
        EXPECT_EQ(read(file("nowplaying.txt")), c.text);
        EXPECT_EQ(read(file("history.txt")).split('\n').size(), c.lines);
        EXPECT_EQ(read(file("nowplaying.json")).contains("\"onAir\": true"), c.onAir);
    }
    // An idle current record is written whole, from the distant past.
    EXPECT_TRUE(read(file("nowplaying.json")).contains("\"startedAt\": \"2024-05-01T08:30:00Z\""));
    exporter.write(NowPlayingInfo::idle(), {}, settings, announced, "", "");
    EXPECT_TRUE(read(file("nowplaying.json")).contains("\"startedAt\": \"0001-01-01T00:00:00Z\""));
    EXPECT_EQ(read(file("history.txt")), "");
}

TEST_F(MetadataExporterTest, SkipsWhenOffKeepsOldCopiesAndReportsWriteErrors)
{
    MetadataExporter exporter;
    const NowPlayingInfo current = song("T", "A", kStart);
    settings.enabled = false;
    EXPECT_EQ(exporter.write(current, {}, settings, announced, "", ""), std::nullopt);
    EXPECT_FALSE(QDir(settings.folderPath).exists());
    settings.enabled = true;
    settings.folderPath.clear();
    EXPECT_EQ(exporter.write(current, {}, settings, announced, "", ""), std::nullopt);
    EXPECT_FALSE(exporter.lastWriteAt());

    settings.folderPath = station.path("x").chopped(1) + "export";
    ASSERT_EQ(exporter.write(current, {}, settings, announced, "", ""), std::nullopt);
    settings.writeJSON = settings.writeHTML = false;
    ASSERT_EQ(exporter.write(song("U", "", kStart), {}, settings, announced, "", ""), std::nullopt);
    EXPECT_EQ(read(file("nowplaying.txt")), "U");
    EXPECT_TRUE(read(file("nowplaying.json")).contains("\"display\": \"A - T\""));
    EXPECT_TRUE(QFile::exists(file("index.html")));

    // A folder path that is a file cannot be made.
    const Date before = *exporter.lastWriteAt();
    clock.advance(5);
    settings.folderPath = file("nowplaying.txt") + "/deeper";
    const auto error = exporter.write(current, {}, settings, announced, "", "");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Couldn't write to " + settings.folderPath + ": ")) << error->toStdString();
    EXPECT_EQ(exporter.writeError(), error);
    EXPECT_EQ(exporter.lastWriteAt(), before);

    // A disk that fills at the flush keeps the copies as they were and says so.
    settings.folderPath = station.path("x").chopped(1) + "export";
    {
        SafeFileWrite::FlushFailureForTesting fullDisk;
        const auto full = exporter.write(song("V", "", kStart), {}, settings, announced, "", "");
        ASSERT_TRUE(full);
        EXPECT_TRUE(full->contains("No space left on device")) << full->toStdString();
    }
    EXPECT_EQ(read(file("nowplaying.txt")), "U");
}

TEST_F(MetadataExporterTest, FillsEveryPlaceholder)
{
    NowPlayingInfo i = song("Song", "Band", kStart);
    i.duration = 187;
    i.nextTitle = "Next";
    i.nextArtist = "Other";
    NowPlayingInfo cart;
    cart.title = "Promo";
    cart.isCart = true;
    const std::tuple<QString, NowPlayingInfo, QString> cases[] = {
        {"%title%|%artist%|%type%|%category%|%duration%", i, "Song|Band|music|Jazz/Modal|3:07"},
        {"%next% by %nextartist% on %station% at %time%", i, "Next by Other on Owl at 08:31"},
        {"  %TITLE% %unknown% %title%\n", i, "%TITLE% %unknown% Song"},
        {"%artist% - %title% (%type%)", cart, "Promo (cart)"},
    };
    for (const auto& [templ, info, expected] : cases)
        EXPECT_EQ(MetadataExporter::apply(templ, info, "Owl"), expected);
}
