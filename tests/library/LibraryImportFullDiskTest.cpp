#include "library/DeferredSyncTransaction.h"
#include "library/LibraryStore.h"

#include "core/Database.h"
#include "support/SmallDisk.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr int kRate = 44100;

/// A library whose database fills its disk halfway through: either the database lies on a
/// real small tmpfs that is filled, or every slice's commit is failed as a full disk fails it.
class ImportOnAFullDisk : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "tmpfs") {
            m_disk = std::make_unique<SmallDisk>(station.path("disk"));
            if (!m_disk->mounted())
                GTEST_SKIP() << "a tmpfs can't be mounted here; the commit seam covers the same path";
        }
        db = std::make_unique<Database>(station.path(m_disk ? "disk/radio.sqlite" : "radio.sqlite"));
        store = std::make_unique<LibraryStore>(*db);
    }

    void fill()
    {
        if (m_disk)
            m_disk->fill();
        else
            m_failing.emplace();
    }
    void makeRoom()
    {
        if (m_disk)
            m_disk->makeRoom();
        m_failing.reset();
    }

    QStringList audio(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names) {
            paths << station.path(name);
            EXPECT_TRUE(writeWav(paths.last(), {signals::sine(440, 0.5, kRate)}, kRate));
        }
        return paths;
    }

    void import(const QStringList& paths)
    {
        store->importer().importFiles(paths, std::nullopt, TrackType::music);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return store->importer().importStatus().isEmpty() && store->tracksLoaded(); }, 30000));
    }

    /// Id and path of every track, as the store lists them and as the database holds them.
    std::vector<std::pair<int64_t, QString>> listed()
    {
        std::vector<std::pair<int64_t, QString>> rows;
        for (const Track& t : store->tracks())
            rows.emplace_back(t.id, t.path);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::pair<int64_t, QString>> stored()
    {
        return db->query("SELECT id, path FROM tracks ORDER BY id", {}, [](const DBRow& r) {
            return std::pair{r.int64(0), r.text(1)};
        });
    }

    std::vector<int64_t> categoryIDs()
    {
        std::vector<int64_t> ids;
        for (const LibraryCategory& c : store->categories())
            ids.push_back(c.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<int64_t> storedCategoryIDs()
    {
        return db->query("SELECT id FROM categories ORDER BY id", {},
                         [](const DBRow& r) { return r.int64(0); });
    }

    TempStation station;
    std::unique_ptr<SmallDisk> m_disk;
    std::optional<DeferredSyncTransaction::FailingCommitForTesting> m_failing;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> store;
};

} // namespace

TEST_P(ImportOnAFullDisk, TheListIsWhatWasStoredAndTheImportSaysHowManyWereNot)
{
    import(audio({"a.wav"}));
    ASSERT_EQ(listed().size(), 1u);

    fill();
    import(audio({"b.wav", "c.wav", "d.wav", "e.wav"}));
    EXPECT_EQ(listed(), stored());
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(store->importer().importProblem().startsWith("4 of the imported tracks could not be stored"))
        << store->importer().importProblem().toStdString();
    // A mirrored folder's categories made in a lost turn are gone from the list too.
    QDir().mkpath(station.path("In/Live"));
    audio({"In/Live/h.wav"});
    store->importer().importFolders({station.path("In")}, std::nullopt, true, TrackType::music);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return store->importer().importStatus().isEmpty() && store->tracksLoaded(); }, 30000));
    EXPECT_EQ(listed(), stored());
    EXPECT_EQ(categoryIDs(), storedCategoryIDs());

    // With room again the ids handed out are the database's own, each held by one track, and
    // removing a listed track removes that track's row and no other.
    makeRoom();
    import(audio({"f.wav", "g.wav"}));
    EXPECT_TRUE(store->importer().importProblem().isEmpty()) << "a new import starts clean";
    const auto rows = listed();
    EXPECT_EQ(rows, stored());
    ASSERT_EQ(rows.size(), 3u);
    const int64_t g = rows.back().first;
    ASSERT_TRUE(rows.back().second.endsWith("g.wav"));
    store->removeTracks({g});
    EXPECT_EQ(listed(), stored());
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_TRUE(stored().front().second.endsWith("a.wav"));
}

INSTANTIATE_TEST_SUITE_P(Disks, ImportOnAFullDisk, ::testing::Values("commitSeam", "tmpfs"),
                         [](const auto& info) { return info.param; });
