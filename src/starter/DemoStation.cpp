/*
 * Sets up and takes out a self-contained demo station by filling the stores it is given by
 * reference. An install copies the audio and makes spoken IDs on a pool thread, then returns to
 * the application's thread, where files are handed to the importer, the clock is placed and empty
 * pads are loaded. A persisted mark is set before the copy starts and cleared when the imports
 * end, so an interrupted run can be recognised at the next start. Removal finds its own material
 * by the root category, the clock name and paths inside the demo folder, and an install runs it
 * first when an earlier demo is present.
 */
#include "starter/DemoStation.h"

#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "voice/StationIDProductionStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef QUORVANE_DEMO_AUDIO
// The fallback lets bundledFolder() compile when the build defines no audio folder of its own.
#define QUORVANE_DEMO_AUDIO ""
#endif

namespace quorvane {

namespace {

namespace fs = std::filesystem;

// Names both the top-level category and the folder of the copy. rootCategoryID(), demoFolder() and
// isDemoPath() all find an existing demo through it, so a changed value would no longer match one
// that is already set up.
const QString kRootName = QStringLiteral("Demo Station");
// placeClock() and remove() know the demo clock by this name alone.
const QString kClockName = QStringLiteral("Demo Hour");

bool holdsMusic(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("Music"))).isDir();
}

/// The folder's direct audio files, sorted by file name in plain character order.
QStringList audioFiles(const QString& folder)
{
    // The order made here carries on into the import and into the order in which pads are filled.
    QStringList files;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        if (LibraryImporter::isAudioFile(name))
            files << dir.filePath(name);
    // Replaces the case-insensitive order of the listing with a comparison of character codes:
    // "B.m4a" comes before "a.m4a", since capitals have the lower codes.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return files;
}

/// Copies the demo audio to `dest`, replacing an earlier (perhaps partial) copy, and gives
/// the owner write access to it: an installed program's files are read-only. An error's
/// description, or empty on success.
QString copyDemoAudio(const QString& from, const QString& dest)
{
    const fs::path target = QFile::encodeName(dest).toStdString();
    std::error_code ignored;
    // A missing folder is no error here. If old files could not be removed, the copy below reports
    // it, because it has no overwrite option and fails on a file that already exists.
    fs::remove_all(target, ignored);
    std::error_code error;
    // Only the parent is made; the recursive copy creates the target folder itself.
    fs::create_directories(target.parent_path(), error);
    if (!error)
        fs::copy(QFile::encodeName(from).toStdString(), target, fs::copy_options::recursive, error);
    if (error)
        return QString::fromStdString(error.message());
    const auto writable = fs::perms::owner_read | fs::perms::owner_write;
    // The target comes first and by itself, because the iterator below yields what is inside it
    // but not the folder. Write access here is also what lets makeStationIDs() add its folder to
    // the copy.
    fs::permissions(target, writable | fs::perms::owner_exec, fs::perm_options::add, ignored);
    // With an error code passed in, a failed increment ends the loop instead of throwing on the
    // worker thread.
    for (auto it = fs::recursive_directory_iterator(target, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // A folder also needs the execute bit so that it can be entered. It gets it before the
        // next increment, which is when the iterator descends into it.
        const bool folder = it->is_directory(ignored);
        fs::permissions(it->path(), folder ? writable | fs::perms::owner_exec : writable,
                        fs::perm_options::add, ignored);
    }
    return {};
}

// Builds the slots of the demo hour in playing order. The subcategories are looked up under `root`
// by the same four names that finishInstall() files tracks into, so a name changed in one place
// must change in the other.
std::vector<ClockSlot> demoHourSlots(LibraryStore& library, int64_t root)
{
    const auto sub = [&](const QString& name) { return library.ensurePath({name}, root); };
    const std::optional<int64_t> ids = sub(QStringLiteral("Station IDs"));
    const std::optional<int64_t> music = sub(QStringLiteral("Music"));
    const std::optional<int64_t> jingles = sub(QStringLiteral("Jingles"));
    const std::optional<int64_t> sweepers = sub(QStringLiteral("Sweepers"));
    struct Row {
        SlotKind kind;
        TrackType type;
        std::optional<int64_t> subcategory;
        // Empty means no hard start, which is not the same as 0: the first row is fixed to second
        // 0 of the hour.
        std::optional<int> hardStart;
        int until;
        bool fitBeforeHard;
        std::optional<int> overlap;
    };
    // The limits of the music rows are seconds into the hour: 900, 1800, 2700 and 3480 are minutes
    // 15, 30, 45 and 58. A jingle-type row follows each of them, and the last one, a sweeper
    // rotation, has the two minutes from 3480 to 3600. Only the two closing rotations are set to
    // fit before a hard start.
    const Row rows[] = {
        {SlotKind::item, TrackType::jingle, ids, 0, 3600, false, std::nullopt},
        {SlotKind::rotation, TrackType::music, music, std::nullopt, 900, false, std::nullopt},
        {SlotKind::item, TrackType::jingle, jingles, std::nullopt, 3600, false, 1},
        {SlotKind::rotation, TrackType::music, music, std::nullopt, 1800, false, std::nullopt},
        {SlotKind::item, TrackType::jingle, ids, std::nullopt, 3600, false, 1},
        {SlotKind::rotation, TrackType::music, music, std::nullopt, 2700, false, std::nullopt},
        {SlotKind::item, TrackType::jingle, sweepers, std::nullopt, 3600, false, 1},
        {SlotKind::rotation, TrackType::music, music, std::nullopt, 3480, true, std::nullopt},
        {SlotKind::rotation, TrackType::jingle, sweepers, std::nullopt, 3600, true, 1},
    };
    std::vector<ClockSlot> slots;
    for (const Row& r : rows) {
        ClockSlot s;
        s.kind = r.kind;
        s.type = r.type;
        s.categoryID = root;
        s.subcategoryID = r.subcategory;
        s.hardStart = r.hardStart;
        s.untilSeconds = r.until;
        s.fitBeforeHard = r.fitBeforeHard;
        s.transition = SlotTransition::crossfade;
        s.overlapSeconds = r.overlap;
        s.stay = SlotStay::stop;
        slots.push_back(s);
    }
    return slots;
}

// Gives the first match in the store's list order, or none; names are compared exactly, including
// case.
std::optional<int64_t> firstClockNamed(const ClockStore& clocks, const QString& name)
{
    for (const HourClock& c : clocks.clocks())
        if (c.name == name)
            return c.id;
    return std::nullopt;
}

} // namespace

DemoStation::DemoStation(LibraryStore& library, ClockStore& clocks, CartBank& carts,
                         StationIDProductionStore& production, Sources sources, QObject* parent)
    : QObject(parent), m_library(library), m_clocks(clocks), m_carts(carts), m_production(production),
      m_sources(std::move(sources))
{
    // A demo whose installation never finished is not installed, even with its root there.
    m_installed = rootCategoryID().has_value() && !settings::demoStationInstalling.read();
    // Installing and removing wait for an import; whoever offers them follows it.
    connect(&m_library.importer(), &LibraryImporter::importStatusChanged, this, [this] {
        // The import status text can change many times during one import. Only a step between
        // empty and not empty is passed on, so listeners aren't told of each new text.
        if (importing() != m_importing) {
            m_importing = importing();
            Q_EMIT changed();
        }
    });
    // Takes the state as it is now, so an import already running at construction isn't reported as
    // a change when its status text next moves.
    m_importing = importing();
}

// The candidates are tried in order and the first with a "Music" folder wins. The path beside the
// program needs an application object, so without one that candidate is empty and holdsMusic()
// turns it down.
QString DemoStation::bundledFolder()
{
    const QString candidates[] = {
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quorvane/DemoStation"),
                               QStandardPaths::LocateDirectory),
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvane/DemoStation")
            : QString(),
        QStringLiteral(QUORVANE_DEMO_AUDIO),
    };
    for (const QString& c : candidates)
        if (holdsMusic(c))
            return QDir::cleanPath(c);
    return {};
}

QString DemoStation::demoFolder()
{
    return QDir::cleanPath(QFileInfo(AppPaths::databasePath()).absolutePath() + QLatin1Char('/') + kRootName);
}

bool DemoStation::isDemoPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The trailing slash keeps the match to whole components: "Demo Station 2/a.m4a" is outside,
    // and so is the demo folder itself. Cleaning the path first resolves any ".." in it, so a path
    // that climbs out of the folder doesn't match.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(demoFolder() + QLatin1Char('/'));
}

QString DemoStation::demoAudio() const
{
    // A folder given in the sources is final: without a "Music" folder the answer is empty, and
    // the bundled audio isn't tried instead.
    if (!m_sources.demoAudio.isEmpty())
        return holdsMusic(m_sources.demoAudio) ? m_sources.demoAudio : QString();
    return bundledFolder();
}

// Only a category without a parent counts, so one of the same name that the operator keeps inside
// another category isn't taken for the demo.
std::optional<int64_t> DemoStation::rootCategoryID() const
{
    for (const LibraryCategory& c : m_library.categories())
        if (c.name == kRootName && !c.parentID)
            return c.id;
    return std::nullopt;
}

bool DemoStation::importing() const
{
    return !m_library.importer().importStatus().isEmpty();
}

void DemoStation::setShowWelcome(bool show)
{
    if (m_showWelcome == show)
        return;
    m_showWelcome = show;
    Q_EMIT changed();
}

void DemoStation::setStatus(const QString& status)
{
    m_status = status;
    Q_EMIT changed();
}

void DemoStation::installIfFirstRun()
{
    // Checked before the offer, because the offer is already marked as made by the time a first
    // install is cut short; the other order would leave the half-made demo in place.
    if (settings::demoStationInstalling.read()) {
        // Cut short by a crash or a kill: some of the demo may be filed, the rest not. It is
        // made again whole, as the start that began it would have had it.
        install(true);
        return;
    }
    if (settings::demoStationOffered.read())
        return;
    // Set before anything else is looked at, so the offer is made once whatever follows.
    settings::demoStationOffered.write(true);
    if (m_library.tracks().empty() && m_clocks.clocks().empty() && !demoAudio().isEmpty())
        install(true);
}

void DemoStation::install(bool firstRun)
{
    // With the import check passed here, the remove() further down can't return early for the same
    // reason.
    if (m_busy || importing())
        return;
    const QString from = demoAudio();
    if (from.isEmpty()) {
        setStatus(QStringLiteral("The demo audio isn't included in this build."));
        return;
    }
    // Must come before the mark is set, since remove() clears it again when it finishes.
    if (m_installed || settings::demoStationInstalling.read())
        remove(true);
    markInstalling(true);
    m_busy = true;
    setStatus(QStringLiteral("Setting up the demo station…"));
    const QString dest = demoFolder();
    // The worker gets copies of all it needs and never follows this pointer. It is looked at only
    // in the queued step, where the station may already be gone.
    const QPointer<DemoStation> self(this);
    const DemoStationIDs::Speech speech = m_sources.speech;
    QThreadPool::globalInstance()->start([self, from, dest, speech, firstRun] {
        const QString error = copyDemoAudio(from, dest);
        const QStringList ids =
            error.isEmpty() ? DemoStationIDs::makeStationIDs(dest, speech) : QStringList();
        // Queued on the application object, so the stores are touched on its thread and not on the
        // pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, dest, ids, error, firstRun] {
                // The installing mark stays set in this case, and the next start's
                // installIfFirstRun() makes the demo again.
                if (!self)
                    return;
                if (!error.isEmpty()) {
                    // Nothing was filed yet: there is no half-made demo to repair.
                    markInstalling(false);
                    self->m_busy = false;
                    self->setStatus(QStringLiteral("Couldn't copy the demo audio: ") + error);
                    return;
                }
                self->finishInstall(dest, ids, firstRun);
            },
            Qt::QueuedConnection);
    });
}

void DemoStation::finishInstall(const QString& dest, const QStringList& stationIDs, bool firstRun)
{
    // The root is made first because the four subcategories hang below it, and placeClock() looks
    // it up again by name.
    const std::optional<int64_t> root = m_library.ensurePath({kRootName}, std::nullopt);
    const auto sub = [&](const char* name) {
        return m_library.ensurePath({kRootName, QLatin1String(name)}, std::nullopt);
    };
    const std::optional<int64_t> music = sub("Music");
    const std::optional<int64_t> ids = sub("Station IDs");
    const std::optional<int64_t> jingleCategory = sub("Jingles");
    const std::optional<int64_t> sweeperCategory = sub("Sweepers");

    const QDir copy(dest);
    const QStringList jingles = audioFiles(copy.filePath(QStringLiteral("Jingles")));
    const QStringList sweepers = audioFiles(copy.filePath(QStringLiteral("Sweepers")));
    m_library.importer().importFiles(audioFiles(copy.filePath(QStringLiteral("Music"))), music,
                                     TrackType::music);
    // Without any spoken IDs the jingles are handed in for this category as well, because two
    // slots of the Demo Hour draw on it.
    m_library.importer().importFiles(stationIDs.isEmpty() ? jingles : stationIDs, ids, TrackType::jingle);
    m_library.importer().importFiles(jingles, jingleCategory, TrackType::jingle);
    m_library.importer().importFiles(sweepers, sweeperCategory, TrackType::jingle);

    // placeClock() uses the root's ID without checking it, so it must not run when the root could
    // not be made.
    if (root)
        placeClock();
    // The order decides who gets the free pads when there are too few: IDs first, then jingles,
    // then sweepers.
    loadPads(stationIDs + jingles + sweepers);
    // A production that already has an element is the operator's and stays as it is.
    if (!m_production.production().hasElements())
        m_production.setProduction(DemoStationIDs::demoProduction(dest));

    // The imports run on; the installation is complete, and its mark goes, once they end.
    if (!importing())
        return completeInstall(firstRun);
    // The importer signals every change of its status, so the step waits for the one that leaves
    // it empty.
    m_filing = connect(&m_library.importer(), &LibraryImporter::importStatusChanged, this, [this, firstRun] {
        if (importing())
            return;
        // Without this, the end of any later import would complete the installation again.
        disconnect(m_filing);
        completeInstall(firstRun);
    });
}

void DemoStation::completeInstall(bool firstRun)
{
    markInstalling(false);
    m_busy = false;
    // Read back from the library, because the root category may not have been made.
    m_installed = rootCategoryID().has_value();
    // Set directly and not through setShowWelcome(), so the setStatus() below announces all the
    // changed states with one signal.
    if (firstRun)
        m_showWelcome = true;
    setStatus(QStringLiteral("Demo station ready. Press AUTO to put it on air."));
}

void DemoStation::markInstalling(bool installing)
{
    settings::demoStationInstalling.write(installing);
    // Written through now: a crash in the next second is what the mark is for.
    UserDefaults::standard().flush();
}

void DemoStation::placeClock()
{
    // The clock and the hours without one that take it, in one batch: one plan change.
    m_clocks.beginBatch();
    // An earlier clock of this name is replaced, so repeated installs don't pile up copies.
    if (const auto old = firstClockNamed(m_clocks, kClockName))
        m_clocks.deleteClock(*old);
    const auto root = rootCategoryID();
    // When the clock can't be made, no hour is written and only the batch is closed.
    if (const auto clock = m_clocks.createClock(kClockName, demoHourSlots(m_library, *root))) {
        bool wrote = false;
        // The schedule's key counts hours through the week, from 0 to 167: day 2, hour 5 is 2 * 24
        // + 5 = 53. A key already present belongs to another clock and is left alone.
        for (int day = 0; day < 7; ++day)
            for (int hour = 0; hour < 24; ++hour)
                if (!m_clocks.schedule().contains(day * 24 + hour) && m_clocks.write(*clock, day, hour))
                    wrote = true;
        if (wrote)
            m_clocks.notifyPlanChanged();
    }
    m_clocks.endBatch();
}

void DemoStation::loadPads(const QStringList& files)
{
    auto file = files.begin();
    // A used pad is passed over without using up a file: with pad 0 taken, two files go to pads 1
    // and 2. Files left over when the pads run out are dropped.
    for (int slot = 0; slot < CartBank::kPadCount && file != files.end(); ++slot) {
        if (!m_carts.cart(slot).path.isEmpty())
            continue;
        // A file that cannot be read is said on the status line by the bank; go on.
        m_carts.assign(slot, *file);
        ++file;
    }
}

void DemoStation::remove(bool quiet)
{
    if (importing())
        return;
    // The clock, pads and production let go of the demo before its files are deleted at the end.
    if (const auto clock = firstClockNamed(m_clocks, kClockName))
        m_clocks.deleteClock(*clock);
    for (int slot = 0; slot < CartBank::kPadCount; ++slot)
        if (isDemoPath(m_carts.cart(slot).path))
            m_carts.clear(slot);

    // Edits a copy and stores it once, and only if an element really pointed into the demo folder.
    // An element the operator chose stays, even beside demo ones.
    StationIDProduction production = m_production.production();
    bool changedProduction = false;
    for (std::optional<ProductionElement>* element : {&production.intro, &production.bed, &production.outro})
        if (*element && isDemoPath((*element)->path)) {
            element->reset();
            changedProduction = true;
        }
    if (changedProduction)
        m_production.setProduction(production);

    if (const auto root = rootCategoryID()) {
        // The IDs are gathered while the root still exists, since the tracks are found through it.
        QSet<int64_t> demoTracks;
        for (const Track& t : m_library.tracks(*root))
            demoTracks.insert(t.id);
        m_library.removeTracks(demoTracks);
        // The subcategories go with the root through the database's foreign keys: one
        // delete reads the library once, not once per category.
        m_library.deleteCategory(*root);
    }
    // Demo tracks the operator moved into a category of their own go too.
    QSet<int64_t> strays;
    // Goes by file path and not by category, so it needs no root and also works for a half-made
    // demo.
    for (const Track& t : m_library.tracks())
        if (isDemoPath(t.path))
            strays.insert(t.id);
    if (!strays.isEmpty())
        m_library.removeTracks(strays);

    // remove_all takes a symbolic link itself away, never what it points to.
    std::error_code ignored;
    fs::remove_all(QFile::encodeName(demoFolder()).toStdString(), ignored);
    // Nothing of a half-made demo is left to repair.
    if (settings::demoStationInstalling.read())
        markInstalling(false);
    // Read back and not simply set to false, so a root that could not be deleted still counts as
    // installed.
    m_installed = rootCategoryID().has_value();
    // A quiet removal leaves the status text alone, because install() sets its own right after.
    if (quiet)
        Q_EMIT changed();
    else
        setStatus(QStringLiteral("Demo station removed. Your own music, clocks and carts weren't touched."));
}

} // namespace quorvane
