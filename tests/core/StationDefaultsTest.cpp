/*
 * The settings table is checked from two sides. Regular expressions go through the source tree for
 * code that uses a user default by a bare key, and others read the declarations from the text of
 * StationDefaults.h, whose types, keys and fallbacks are then compared with what
 * registerStationDefaults() puts into a fresh UserDefaults. A last test covers how Setting reads a
 * stored value of the wrong JSON type. The scan and the parser depend on how the code is written,
 * so a new way of declaring a setting needs a new pattern here.
 */
#include "core/StationDefaults.h"

#include "core/UserDefaults.h"
#include "support/TempStation.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// An unreadable file gives an empty text and therefore no matches, so callers need another sign
// that something was read.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

/// The calls in `source` that read or write a user default by a key of their own instead of
/// through a declaration: a key method called on UserDefaults::standard() or on a name the
/// text declares as a UserDefaults.
QStringList keyedCalls(const QString& source)
{
    QStringList receivers{QStringLiteral(R"(UserDefaults::standard\(\))")};
    // The three forms are a reference or pointer, including a parameter, an object built in place,
    // and a name assigned from UserDefaults::standard(), which covers auto.
    static const QRegularExpression declarations[] = {
        QRegularExpression(R"(\bUserDefaults\s*[&*]\s*(\w+)\s*[=,;)])"),
        QRegularExpression(R"(\bUserDefaults\s+(\w+)\s*[({])"),
        QRegularExpression(R"((\w+)\s*=\s*&?\s*UserDefaults::standard\(\))"),
    };
    // Names count for the whole text, not just their scope, so an unrelated object that shares a
    // name with a UserDefaults in the same file is reported too.
    for (const QRegularExpression& declaration : declarations)
        for (const QRegularExpressionMatch& m : declaration.globalMatch(source))
            receivers << QStringLiteral(R"(\b%1\b)").arg(m.captured(1));
    // For auto& d = UserDefaults::standard(); the name d joins the receivers, and
    // d.setValue(kMinute, m_minuteOfDay) matches up to its semicolon. A method name must be
    // followed by a bracket, so passing UserDefaults::standard() on is no match.
    const QRegularExpression call(
        QStringLiteral(R"((?:%1)\s*(?:\.|->)\s*(?:value|userValue|hasUserValue|boolValue|doubleValue|)"
                       R"(integerValue|stringValue|setValue|remove|registerDefaults)\s*\([^;]*)")
            .arg(receivers.join('|')));
    QStringList found;
    for (const QRegularExpressionMatch& m : call.globalMatch(source))
        found << m.captured(0);
    return found;
}

/// What registerStationDefaults() must register, read from the table's own text.
struct Declared {
    // Kept as written in the template argument, because JSON can't tell an int from a double.
    QString type;
    QString key;
    QJsonValue fallback;
};

// Turns the fallback's source text into JSON. Empty braces need the type to become an object or an
// array, and a quoted text loses its two quotes without its escapes being decoded. Whatever is
// left is read as a number, so a named constant or an expression would give 0.
QJsonValue literal(const QString& type, const QString& text)
{
    if (text == "true" || text == "false")
        return text == "true";
    if (text == "{}")
        return type == "QJsonObject" ? QJsonValue(QJsonObject()) : QJsonValue(QJsonArray());
    if (text.startsWith('"'))
        return text.mid(1, text.size() - 2);
    return text.toDouble();
}

std::vector<Declared> declaredSettings()
{
    const QString table = readFile(QStringLiteral(QUORVANE_SOURCE_DIR "/core/StationDefaults.h"));
    std::vector<Declared> found;
    // Declarations open their line; the header's own example in its comment does not.
    static const QRegularExpression single(
        R"re(^inline constexpr Setting<(\w+)>\s+\w+\{"([^"]+)",\s*(\{\}|"[^"]*"|[^,}]+))re",
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : single.globalMatch(table))
        found.push_back({m.captured(1), m.captured(2), literal(m.captured(1), m.captured(3).trimmed())});
    static const QRegularExpression family(
        R"re(^inline constexpr SettingFamily<(\w+)>\s+\w+\{"([^"]+)",\s*(\d+),\s*([^,}]+))re",
        QRegularExpression::MultilineOption);
    // A family stands for several keys: a pattern mixer.gain.%1 with a count of 5 would give
    // mixer.gain.0 to mixer.gain.4, all with the same fallback.
    for (const QRegularExpressionMatch& m : family.globalMatch(table))
        for (int n = 0; n < m.captured(3).toInt(); ++n)
            found.push_back(
                {m.captured(1), m.captured(2).arg(n), literal(m.captured(1), m.captured(4).trimmed())});
    return found;
}

bool hasType(const QJsonValue& v, const QString& type)
{
    if (type == "bool")
        return v.isBool();
    if (type == "double")
        return v.isDouble();
    // A whole number survives the trip through qint64, while 6.5 comes back as 6 and fails.
    if (type == "int")
        return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
    if (type == "QString")
        return v.isString();
    if (type == "QJsonObject")
        return v.isObject();
    return type == "QJsonArray" && v.isArray();
}

} // namespace

TEST(StationDefaults, TheKeyScanFindsEveryWayOfNamingAKey)
{
    // The last three must stay silent: they read through a declaration, call value() on another
    // object, or pass the defaults on without naming a key.
    const struct {
        const char* source;
        bool keyed;
    } cases[] = {
        {R"(return UserDefaults::standard().doubleValue("silenceThresholdDB", -50);)", true},
        {"const UserDefaults& defaults = UserDefaults::standard();\n"
         "const auto n = defaults.integerValue(\"albumSeparationMinutes\");",
         true},
        {"auto& d = UserDefaults::standard();\nd.setValue(kMinute, m_minuteOfDay);", true},
        {"void f(UserDefaults* p) { p->value(kKey); }", true},
        {R"(UserDefaults::standard().registerDefaults({{"watchScanMinutes", 10}});)", true},
        {"m_level = settings::duckLevel.read();", false},
        {"connect(&UserDefaults::standard(), &UserDefaults::changed, this, [] {});\njson.value(\"gain\");",
         false},
        {"registerStationDefaults(UserDefaults::standard());", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(!keyedCalls(QString::fromUtf8(c.source)).isEmpty(), c.keyed);
    }
}

TEST(StationDefaults, EveryKeyTheCodeReadsIsDeclared)
{
    // Only the table and the storage beneath it name keys; everyone else uses a declaration.
    const QStringList table{"core/UserDefaults.h", "core/UserDefaults.cpp",  "core/Setting.h",
                            "core/Setting.cpp",    "core/StationDefaults.h", "core/StationDefaults.cpp"};
    const QString root = QStringLiteral(QUORVANE_SOURCE_DIR);
    int scanned = 0;
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (table.contains(relative))
            continue;
        ++scanned;
        // ADD_FAILURE() does not end the test, so one run lists every call it finds.
        for (const QString& call : keyedCalls(readFile(path)))
            ADD_FAILURE() << relative.toStdString() << ": " << call.toStdString();
    }
    // A wrong root would scan nothing and pass.
    EXPECT_GT(scanned, 20) << "the sources were not found at " << root.toStdString();
}

TEST(StationDefaults, EachDeclaredDefaultIsTheRegisteredOne)
{
    test::TempStation station;
    const std::vector<Declared> declared = declaredSettings();
    const auto has = [&](const char* key) {
        return std::any_of(declared.begin(), declared.end(), [&](const Declared& d) { return d.key == key; });
    };
    // A pattern that no longer matched would leave the loop below with nothing to compare.
    ASSERT_TRUE(has("silenceThresholdDB") && has("mixer.gain.4")) << "the table's text was not understood";

    UserDefaults registered(station.path("registered.json"));
    registerStationDefaults(registered);
    for (const Declared& d : declared) {
        SCOPED_TRACE(d.key.toStdString());
        const QJsonValue value = registered.value(d.key);
        EXPECT_EQ(value, d.fallback);
        EXPECT_TRUE(hasType(value, d.type)) << "registered as " << value.type();
        EXPECT_FALSE(registered.hasUserValue(d.key));
    }

    // The engine's dead-air watch and the import once fell back to 0 dB and −50 dB.
    UserDefaults unregistered(station.path("unregistered.json"));
    // Nothing is registered here, so the value must come from the declaration itself.
    EXPECT_EQ(settings::silenceThresholdDB.read(unregistered), -50.0);
    EXPECT_EQ(settings::silenceThresholdDB.read(registered), -50.0);
    EXPECT_EQ(settings::crossfadeSeconds.read(unregistered), registered.doubleValue("crossfadeSeconds"));
}

TEST(Setting, AStoredValueOfAnotherTypeReadsByTheDeclaredRule)
{
    test::TempStation station;
    UserDefaults d(station.path("defaults.json"));
    constexpr Setting<bool> flag{"flag", true};
    constexpr Setting<bool> exactFlag{"flag", true, SettingRead::exact};
    constexpr Setting<int> whole{"whole", 7};
    constexpr Setting<int> exactWhole{"whole", 7, SettingRead::exact};
    constexpr Setting<double> number{"number", 1.5};
    constexpr Setting<QString> text{"text", "rotate"};
    constexpr Setting<QString> exactText{"text", "rotate", SettingRead::exact};
    constexpr Setting<QJsonArray> list{"list", {}, SettingRead::exact};
    constexpr Setting<QJsonObject> record{"record", {}};

    // A converting read takes the text 6 as 6 and cuts 6.5 to 6, while the exact one returns its
    // fallback 7 for both. 1e12 doesn't fit an int and gives 7 either way. The reads return
    // QJsonValue so that all types fit one table.
    const struct {
        const char* key;
        QJsonValue stored;
        std::function<QJsonValue()> read;
        QJsonValue expected;
    } cases[] = {
        {"flag", QJsonValue::Undefined, [&] { return flag.read(d); }, true},
        {"flag", 0, [&] { return flag.read(d); }, false},
        {"flag", 0, [&] { return exactFlag.read(d); }, true},
        {"flag", "no", [&] { return flag.read(d); }, false},
        {"flag", false, [&] { return exactFlag.read(d); }, false},
        {"whole", "6", [&] { return whole.read(d); }, 6},
        {"whole", "6", [&] { return exactWhole.read(d); }, 7},
        {"whole", 6.5, [&] { return whole.read(d); }, 6},
        {"whole", 6.5, [&] { return exactWhole.read(d); }, 7},
        {"whole", 1e12, [&] { return whole.read(d); }, 7},
        {"whole", 1e12, [&] { return exactWhole.read(d); }, 7},
        {"whole", -3, [&] { return exactWhole.read(d); }, -3},
        {"number", "2.5", [&] { return number.read(d); }, 2.5},
        {"number", "loud", [&] { return number.read(d); }, 1.5},
        {"text", 42, [&] { return text.read(d); }, "42"},
        {"text", 42, [&] { return exactText.read(d); }, "rotate"},
        {"list", "1,2", [&] { return list.read(d); }, QJsonArray()},
        {"list", QJsonArray{1, 2}, [&] { return list.read(d); }, QJsonArray({1, 2})},
        {"record", QJsonArray{1}, [&] { return record.read(d); }, QJsonObject()},
        {"record", QJsonObject{{"on", true}}, [&] { return record.read(d); }, QJsonObject{{"on", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.key, c.stored.toVariant().toString()).toStdString());
        d.setValue(c.key, c.stored);
        EXPECT_EQ(c.read(), c.expected);
    }

    // A write keeps the declared JSON type, which is what a stored file holds.
    exactWhole.write(5, d);
    // The key still held the number 42 from the table above, so this also shows that a write
    // replaces the type.
    text.write("random", d);
    EXPECT_TRUE(d.userValue("whole").isDouble());
    EXPECT_TRUE(d.userValue("text").isString());
}
