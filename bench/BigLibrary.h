#pragma once

#include "core/Database.h"
#include "support/TempStation.h"

#include <QString>

#include <memory>
#include <vector>

namespace quorvane::bench {

constexpr int kLibraryTracks = 100'000;

/// Fills a station database with 100,000 tracks in a tree of 60 categories (six at the top,
/// each with nine below it); returns the categories' ids in the order they were made.
inline std::vector<int64_t> seedBigLibrary(Database& db)
{
    std::vector<int64_t> categories;
    db.transaction([&] {
        for (int i = 0; i < 60; ++i) {
            const DBValue parent = i < 6 ? DBValue(nullptr) : DBValue(categories[size_t(i % 6)]);
            db.exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)",
                    {QString("Category %1").arg(i), parent});
            categories.push_back(db.lastInsertRowId());
        }
        for (int i = 0; i < kLibraryTracks; ++i)
            db.exec("INSERT INTO tracks(path, title, artist, album, duration, cue_in, cue_out, category_id, "
                    "last_played, type) VALUES(?, ?, ?, ?, ?, 0.5, ?, ?, ?, ?)",
                    {QString("/music/%1/%2.mp3").arg(i % 1000).arg(i),
                     QString("Title %1").arg((i * 7919) % 100000), QString("Artist %1").arg(i % 5000),
                     QString("Album %1").arg(i % 9000), 120.0 + i % 200, 119.0 + i % 200,
                     categories[size_t(i % 60)], i % 3 ? 1.7e9 + i : 0.0,
                     QString(i % 10 ? "music" : "jingle")});
        return true;
    });
    db.exec("INSERT INTO meta(key, value) VALUES('seeded', '1')");
    return categories;
}

/// A station database of 100,000 tracks (seedBigLibrary) in a fresh temporary station, for the
/// benchmarks that need a large library.
struct BigLibrary {
    test::TempStation station;
    std::unique_ptr<Database> db = std::make_unique<Database>(station.path("radio.sqlite"));
    std::vector<int64_t> categories = seedBigLibrary(*db);
};

} // namespace quorvane::bench
