// The pads as stored: loading the table and the options file, and every change surviving a
// new bank.
#include "CartFixture.h"

#include "core/JSONStore.h"

#include <QFile>
#include <QJsonDocument>

namespace quorvane::test {
namespace {

using Bank = CartTest;

// The rows and the options go straight into storage, behind the bank's back, so nothing is seen
// until reopen() loads them.
TEST_F(Bank, LoadsTheStoredPadsAndIgnoresRowsOutsideTheWall)
{
    const QString jingle = cartFile("Jingle", 0.5);
    const QString gone = cartFile("Gone", 0.5);
    // An older table that allowed a missing name.
    db->exec("DROP TABLE carts");
    db->exec("CREATE TABLE carts(slot INTEGER PRIMARY KEY, name TEXT, path TEXT, color INTEGER NOT NULL "
             "DEFAULT 0)");
    // Slots run from 0 to 143. -1 and 200 fall outside and must be dropped, while the null name at
    // 143 must load as an empty one.
    const DBParams rows[] = {
        {int64_t(-1), "Minus", jingle, int64_t(1)}, {int64_t(0), "Top", jingle, int64_t(2)},
        {int64_t(5), "Deleted", gone, int64_t(3)},  {int64_t(143), nullptr, jingle, int64_t(4)},
        {int64_t(200), "Far", jingle, int64_t(5)},
    };
    for (const DBParams& row : rows)
        ASSERT_TRUE(db->exec("INSERT INTO carts(slot, name, path, color) VALUES(?, ?, ?, ?)", row));
    // The file goes before the bank is reopened, so pad 5 loads with a path that leads nowhere. It
    // must keep its name, path and colour all the same.
    QFile::remove(gone);
    JSONStore::save(
        QJsonDocument::fromJson(R"({"5": {"fadeIn": 1, "over": "duck", "duckLevel": 0.3}})").object(),
        "cartOptions");
    reopen();

    // All 144 pads exist whether or not they have a row, and each id equals its index.
    ASSERT_EQ(bank->carts().size(), 144u);
    for (int slot = 0; slot < 144; ++slot)
        ASSERT_EQ(bank->cart(slot).id, slot);
    EXPECT_EQ(bank->cart(0), (Cart{0, "Top", jingle, 2, false}));
    EXPECT_EQ(bank->cart(5), (Cart{5, "Deleted", gone, 3, false}));
    EXPECT_EQ(bank->cart(143), (Cart{143, "", jingle, 4, false}));
    EXPECT_EQ(bank->cart(1), (Cart{1, "", "", 0, false}));
    EXPECT_EQ(bank->options(5), (CartOptions{1, CartOptions::Over::duck, 0.3f}));
    // Only the pad named in the file has an entry; the other 143 take up none.
    EXPECT_EQ(bank->padOptions().size(), 1u);

    // The loaded pad plays, the broken one says its file is missing, the empty one nothing.
    bank->trigger(143);
    EXPECT_TRUE(bank->cart(143).isPlaying);
    bank->trigger(5);
    // The message counts pads from one, so slot 5 is "Cart 6".
    EXPECT_EQ(engine->status(), "Cart 6: file missing");
    // Cleared so that the check after the next three triggers shows they wrote nothing. 144 and -1
    // lie just past either end of the wall.
    engine->setStatus("");
    bank->trigger(1);
    bank->trigger(144);
    bank->trigger(-1);
    EXPECT_EQ(engine->status(), "");
    // A readable file repairs the broken pad.
    EXPECT_TRUE(bank->assign(5, jingle));
    bank->trigger(5);
    EXPECT_TRUE(bank->cart(5).isPlaying);
}

TEST_F(Bank, ChangesSurviveANewBank)
{
    const QString intro = cartFile("Station Intro.v2", 0.5);
    EXPECT_TRUE(bank->assign(3, intro));
    // The name comes from the file, and the dot inside the title does not cut it short.
    EXPECT_EQ(bank->cart(3).name, "Station Intro.v2");
    bank->setName(3, "Intro");
    bank->cycleColor(3);
    // A failed load: the text on the status line, the pad broken but its row kept.
    bank->assign(4, intro);
    EXPECT_FALSE(bank->assign(4, station.path("nothing.wav")));
    EXPECT_EQ(engine->status(), "Cart: can't read that audio file");
    engine->setStatus("");
    bank->trigger(4);
    EXPECT_EQ(engine->status(), "Cart 5: file missing");
    // An empty pad can be coloured; colour 5 steps round to 0.
    for (int i = 0; i < 2; ++i)
        bank->cycleColor(7);
    bank->assign(8, intro);
    // Six steps from colour 0 go 1, 2, 3, 4, 5 and back to 0.
    for (int i = 0; i < 6; ++i)
        bank->cycleColor(8);
    bank->assign(9, intro);
    bank->setOptions({0.5, CartOptions::Over::pause, 0.3f}, 9);
    // Clearing comes after the options are set; the other way round, the last check would prove
    // nothing.
    bank->clear(9);
    reopen();

    EXPECT_EQ(bank->cart(3), (Cart{3, "Intro", intro, 1, false}));
    EXPECT_EQ(bank->cart(4), (Cart{4, "Station Intro.v2", intro, 0, false}));
    EXPECT_EQ(bank->cart(7), (Cart{7, "", "", 2, false}));
    EXPECT_EQ(bank->cart(8).color, 0);
    EXPECT_EQ(bank->cart(9), (Cart{9, "", "", 0, false}));
    EXPECT_EQ(bank->options(9).over, CartOptions::Over::pause) << "a cleared pad keeps its options";
}

TEST_F(Bank, OptionsFileIsStrictAndHoldsOnlyPadsOffTheDefault)
{
    // 0.31 differs from the default level by only 0.01, yet that is enough to earn pad 2 an entry.
    // Setting 0.3 further down takes the entry out again and leaves pad 3's alone.
    bank->setOptions({0, CartOptions::Over::playOver, 0.31f}, 2);
    bank->setOptions({1, CartOptions::Over::sidechain, 0.3f}, 3);
    // Read with no reopen() in between, so each change must be in the file as soon as setOptions
    // returns.
    auto file = JSONStore::load("cartOptions")->toObject();
    EXPECT_EQ(file.keys(), (QStringList{"2", "3"}));
    EXPECT_EQ(file["2"].toObject(),
              QJsonDocument::fromJson(R"({"fadeIn":0,"over":"playOver","duckLevel":0.31})").object());
    bank->setOptions({0, CartOptions::Over::playOver, 0.3f}, 2);
    file = JSONStore::load("cartOptions")->toObject();
    EXPECT_EQ(file.keys(), (QStringList{"3"}));

    // One bad entry rejects the whole file: in the first text pad 4 is valid, but the unknown
    // "over" of pad 3 discards it too. The others have a missing field, a number given as text, a
    // key that is not a number, and an array at the top.
    const char* broken[] = {
        R"({"3": {"fadeIn": 1, "over": "shout", "duckLevel": 0.3}, "4": {"fadeIn": 1, "over": "duck", "duckLevel": 0.3}})",
        R"({"4": {"fadeIn": 1, "over": "duck"}})",
        R"({"4": {"fadeIn": "1", "over": "duck", "duckLevel": 0.3}})",
        R"({"four": {"fadeIn": 1, "over": "duck", "duckLevel": 0.3}})",
        R"([1, 2])",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        QFile f(JSONStore::url("cartOptions"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        reopen();
        EXPECT_TRUE(bank->padOptions().empty());
        EXPECT_EQ(bank->options(4), CartOptions{});
    }
}

TEST_F(Bank, DisplayNameTrimsBlanksAndFallsBackToTheFileName)
{
    const QString top = cartFile("Top Hour", 0.5);
    bank->assign(0, top);
    // Blanks go from the ends only: "Two\nlines " loses its last space but keeps the line break
    // inside. A name with nothing left gives way to the file's.
    const struct {
        QString name, expected;
    } cases[] = {{"  Intro  ", "Intro"},
                 {"\tNews\t", "News"},
                 {"", "Top Hour"},
                 {"  ", "Top Hour"},
                 {"Two\nlines ", "Two\nlines"}};
    for (const auto& c : cases) {
        bank->setName(0, c.name);
        EXPECT_EQ(bank->displayName(0), c.expected) << c.name.toStdString();
    }
    // A pad with neither a name nor a file has nothing to fall back on.
    EXPECT_EQ(bank->displayName(1), "");
}

} // namespace
} // namespace quorvane::test
