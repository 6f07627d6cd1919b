#pragma once

#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "playout/EngineFixture.h"

#include <memory>

namespace quorvane::test {

/// A cart bank on a station engine driven offline. Pads play on the right channel and the
/// deck on the left, so one render shows both the cart and what it did to the music.
class CartTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        db = std::make_unique<Database>(AppPaths::databasePath());
        bank = std::make_unique<CartBank>(*engine, *db);
    }
    void TearDown() override
    {
        bank.reset();
        db.reset();
    }

    /// A bank made again from what the first one stored.
    void reopen()
    {
        bank.reset();
        bank = std::make_unique<CartBank>(*engine, *db);
    }

    /// A WAV file of `seconds` at `level` on the right channel only.
    QString cartFile(const QString& name, double seconds, float level = 0.25f)
    {
        const auto n = size_t(seconds * kRate);
        const QString path = station.path(name + ".wav");
        if (!writeWav(path, {Samples(n, 0.0f), Samples(n, level)}, kRate))
            ADD_FAILURE() << "could not write " << name.toStdString();
        return path;
    }

    /// Ticks with the bank's end check after each.
    std::vector<Samples> play(int ticks = 1)
    {
        std::vector<Samples> out(2);
        for (int i = 0; i < ticks; ++i) {
            const auto frames = run();
            bank->checkEnds();
            for (size_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), frames[c].begin(), frames[c].end());
        }
        return out;
    }

    std::unique_ptr<Database> db;
    std::unique_ptr<CartBank> bank;
};

} // namespace quorvane::test
