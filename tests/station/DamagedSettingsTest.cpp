#include "carts/Cart.h"
#include "carts/CartTimer.h"
#include "playout/StationFXSettings.h"
#include "voice/StationIDProduction.h"
#include "voice/VoiceFXSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace quorvane;

namespace {
/// Reads a record with its decoder and gives it back encoded, or nothing when refused.
using Decode = std::function<std::optional<QJsonObject>(const QJsonObject&)>;

template <typename Record> Decode decoder()
{
    return [](const QJsonObject& o) -> std::optional<QJsonObject> {
        const auto read = Record::fromJson(o);
        return read ? std::optional(read->toJson()) : std::nullopt;
    };
}

QJsonObject with(QJsonObject record, const char* key, const QJsonValue& value)
{
    record[key] = value;
    return record;
}
} // namespace

// What a damaged settings file holds never reaches the output past its range, and a record
// that is read can always be stored again: a number a 32-bit float cannot hold is refused
// rather than turned into an infinity that no JSON file takes.
TEST(DamagedSettings, LevelsAreClampedAndNumbersPastTheirTypeAreRefused)
{
    const QJsonObject fx = StationFXSettings{}.toJson();
    const QJsonObject options = CartOptions{}.toJson();
    const QJsonObject production = StationIDProduction{}.toJson();
    const QJsonObject timer = CartTimer{}.toJson();
    const QJsonObject voice = VoiceFXSettings{}.toJson();
    struct Case {
        const char* name;
        Decode decode;
        QJsonObject record;
        /// The key and the value it reads as; no key: the record is refused.
        const char* key;
        QJsonValue reads;
    };
    const Case cases[] = {
        {"a reverb send of 1e9", decoder<StationFXSettings>(), with(fx, "send", 1e9), "send", 1.0},
        {"a negative send", decoder<StationFXSettings>(), with(fx, "send", -3), "send", 0.0},
        {"an output gain past a float", decoder<StationFXSettings>(), with(fx, "outputDB", 1e300), "outputDB",
         6.0},
        {"an output cut past a float", decoder<StationFXSettings>(), with(fx, "outputDB", -1e300), "outputDB",
         -12.0},
        {"band gains past their range", decoder<StationFXSettings>(),
         with(fx, "gains", QJsonArray{1e39, -50, 0, 0, 0, 0, 0}), "gains",
         QJsonArray{12, -12, 0, 0, 0, 0, 0}},
        {"a decay past a float", decoder<StationFXSettings>(), with(fx, "decay", 1e39), nullptr, {}},
        {"a duck level past a float", decoder<CartOptions>(), with(options, "duckLevel", 1e39), "duckLevel",
         1.0},
        {"a duck level below silence", decoder<CartOptions>(), with(options, "duckLevel", -0.2), "duckLevel",
         0.0},
        {"a bed alone past a float", decoder<StationIDProduction>(), with(production, "bedAloneDB", 1e300),
         "bedAloneDB", 0.0},
        {"a bed under the voice far too low", decoder<StationIDProduction>(),
         with(production, "bedUnderVoiceDB", -1e300), "bedUnderVoiceDB", -30.0},
        {"a timer's pad past an int", decoder<CartTimer>(), with(timer, "slot", 2.9e65), nullptr, {}},
        {"a timer's interval past an int",
         decoder<CartTimer>(),
         with(timer, "interval", 4294967296.0 + 30),
         nullptr,
         {}},
        {"a minute past an int",
         decoder<CartTimer>(),
         with(timer, "minutes", QJsonArray{-1e12}),
         nullptr,
         {}},
        {"a voice delay past a float",
         decoder<VoiceFXSettings>(),
         with(voice, "delayMs", -1e39),
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QJsonObject> read = c.decode(c.record);
        if (!c.key) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value(c.key), c.reads);
        // Stored and read again, it is the same record.
        const QJsonObject stored = QJsonDocument::fromJson(QJsonDocument(*read).toJson()).object();
        EXPECT_EQ(c.decode(stored), read);
    }
}
