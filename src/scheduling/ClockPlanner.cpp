#include "scheduling/ClockPlanner.h"

#include "core/Calendar.h"
#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "library/LibraryStore.h"
#include "library/TrackSelector.h"

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

/// Passes through every pass of the walk that yields no item; then the planner gives up.
constexpr int kMaxSteps = 24;
/// A cursor whose hour ended more than this long ago starts the plan afresh.
constexpr double kLateCursor = 60.0;
/// Gaps at the end of the hour up to this long are left to the next hour.
constexpr double kSmallestGap = 3.0;
/// A block track that fits before the next hard start may overrun it by this much.
constexpr double kFitAllowance = 1.0;
/// A filler jingle may overrun its gap by this much.
constexpr double kFillerAllowance = 0.5;

std::optional<int64_t> slotCategory(const ClockSlot& slot)
{
    return slot.subcategoryID ? slot.subcategoryID : slot.categoryID;
}

} // namespace

ClockPlanner::ClockPlanner(const LibraryStore& library, const ClockStore& clocks,
                           const PlannerSettings& settings, double coldStartGrace)
    : m_library(library), m_clocks(clocks), m_coldStartGrace(coldStartGrace), m_settings(settings)
{}

Date ClockPlanner::hourStart(Date t)
{
    return Calendar::startOfHour(t);
}

QString ClockPlanner::separationKey(const QString& text)
{
    return text.trimmed().toLower();
}

std::pair<size_t, size_t> ClockPlanner::keysOf(const Track& track) const
{
    const std::vector<Track>& tracks = m_library.tracks();
    if (tracks.empty() || &track < tracks.data() || &track >= tracks.data() + tracks.size())
        return {qHash(separationKey(track.artist)),
                qHash(separationKey(track.album))}; // not the library's own
    if (m_keysRevision != m_library.pools().revision() || m_keys.size() != tracks.size()) {
        m_keys.assign(tracks.size(), {});
        m_keysRevision = m_library.pools().revision();
    }
    SeparationKeys& keys = m_keys[size_t(&track - tracks.data())];
    if (!keys.filled)
        keys = {qHash(separationKey(track.artist)), qHash(separationKey(track.album)), true};
    return {keys.artistHash, keys.albumHash};
}

std::vector<const Track*> ClockPlanner::separated(const std::vector<const Track*>& list, Date at,
                                                  const QString& previousArtist,
                                                  const QHash<QString, Date>& artistLastUsed,
                                                  const QHash<QString, Date>& albumLastUsed) const
{
    // A key is held back while its last use lies less than the rule's minutes before `at`;
    // only those few recent keys are tested against each candidate.
    using Recent = std::vector<std::pair<size_t, QString>>;
    const auto recent = [at](const QHash<QString, Date>& lastUsed, qint64 minutes) {
        Recent keys;
        if (minutes >= 1)
            for (auto it = lastUsed.constBegin(); it != lastUsed.constEnd(); ++it)
                if (at - it.value() < minutes * 60.0 && !it.key().isEmpty())
                    keys.emplace_back(qHash(it.key()), it.key());
        return keys;
    };
    const Recent artists = recent(artistLastUsed, m_settings.artistSeparationMinutes);
    const Recent albums = recent(albumLastUsed, m_settings.albumSeparationMinutes);
    if (artists.empty() && albums.empty() && previousArtist.isEmpty())
        return list;
    const auto held = [](const Recent& keys, size_t hash, const QString& text) {
        return std::any_of(keys.begin(), keys.end(),
                           [&](const auto& r) { return r.first == hash && r.second == separationKey(text); });
    };
    // The previous artist is matched on the exact text; texts equal have equal key hashes,
    // so only a candidate whose hash matches is compared.
    const size_t previousHash = qHash(separationKey(previousArtist));

    enum : uint8_t { artistHeld = 1, albumHeld = 2, samePrevious = 4 };
    std::vector<uint8_t> flags(list.size(), 0);
    // How many candidates carry each combination of flags: enough to decide which rules give
    // way before anything is copied.
    size_t perCombination[8] = {};
    for (size_t i = 0; i < list.size(); ++i) {
        const Track* t = list[i];
        const auto [artistHash, albumHash] = keysOf(*t);
        uint8_t f = 0;
        if (held(artists, artistHash, t->artist))
            f |= artistHeld;
        if (held(albums, albumHash, t->album))
            f |= albumHeld;
        if (!previousArtist.isEmpty() && artistHash == previousHash && t->artist == previousArtist)
            f |= samePrevious;
        flags[i] = f;
        ++perCombination[f];
    }
    const auto passing = [&perCombination](uint8_t mask) {
        size_t n = 0;
        for (uint8_t f = 0; f < 8; ++f)
            if (!(f & mask))
                n += perCombination[f];
        return n;
    };
    // The flags a candidate must be clear of. The album rule applies to what passed the artist
    // rule; when nothing passes the artist rule, both give way. Each rule gives way when it
    // would leave nothing.
    uint8_t mask = 0;
    if (passing(artistHeld) > 0) {
        mask = artistHeld;
        if (passing(artistHeld | albumHeld) > 0)
            mask |= albumHeld;
    }
    if (passing(mask | samePrevious) > 0)
        mask |= samePrevious;

    std::vector<const Track*> result;
    result.reserve(passing(mask));
    for (size_t i = 0; i < list.size(); ++i)
        if (!(flags[i] & mask))
            result.push_back(list[i]);
    return result;
}

std::optional<PlannedItem> ClockPlanner::next(const PlanRequest& plan) const
{
    const std::optional<PlanCursor>& cursor = plan.cursor;
    const Date at = plan.at;
    const QSet<int64_t>& avoid = plan.avoid;
    const QString& previousArtist = plan.previousArtist;
    const bool useHistory = plan.useHistory;
    const HourClock* const forcedClock = plan.forcedClock;
    const QHash<QString, Date>& artistLastUsed = plan.artistLastUsed;
    const QHash<QString, Date>& albumLastUsed = plan.albumLastUsed;
    const TrackSelector::PlayTimes* const dryRunPlays = plan.dryRunPlays;
    const Date hour = hourStart(at);
    PlanCursor pos;
    if (!cursor) {
        pos = coldStart(hour, at, forcedClock);
    } else if (forcedClock) {
        pos = *cursor;
    } else {
        const Date end = Calendar::addHours(cursor->hourStart, 1);
        if (at < end)
            pos = *cursor;
        else if (at - end > kLateCursor)
            pos = coldStart(hour, at, nullptr);
        else
            pos = {end, 0, false};
    }
    const Request request{avoid, at, previousArtist, useHistory, artistLastUsed, albumLastUsed, dryRunPlays};
    const auto pickFrom = [&](const std::vector<const Track*>& list) { return pick(list, request); };

    for (int step = 0; step < kMaxSteps; ++step) {
        const HourClock* clock = forcedClock ? forcedClock : m_clocks.clockFor(pos.hourStart);
        if (!clock || clock->slots.empty()) {
            std::optional<Track> track = pickFromPool(TrackType::music, std::nullopt, {}, request);
            if (!track) {
                std::vector<const Track*> all;
                for (const Track& t : m_library.tracks())
                    all.push_back(&t);
                track = pickFrom(all);
            }
            if (!track)
                return std::nullopt;
            return PlannedItem{*track, QStringLiteral("No clock scheduled \u2014 random"),
                               Transition::crossfade(), std::nullopt, pos};
        }
        const std::vector<ClockSlot>& slots = clock->slots;
        const double elapsed = at - pos.hourStart;
        const auto nextSlot = [&pos] { pos = {pos.hourStart, pos.slotIndex + 1, false}; };

        if (pos.slotIndex < int(slots.size())) {
            const size_t index = size_t(std::max(0, pos.slotIndex));
            const ClockSlot& slot = slots[index];
            if (slot.hardStart) {
                nextSlot();
                continue;
            }
            std::optional<Track> track;
            if (slot.kind == SlotKind::rotation) {
                if (elapsed >= slot.untilSeconds) {
                    nextSlot();
                    continue;
                }
                Fits fits;
                if (slot.fitBeforeHard) {
                    const double room = pos.hourStart + nextHardOffset(index, slots) - at;
                    fits = [room](const Track& t) { return playingLength(t) <= room + kFitAllowance; };
                }
                track = pickFromPool(slot.type, slotCategory(slot), fits, request);
            } else {
                if (slot.trackID)
                    track = m_library.track(*slot.trackID);
                if (!track)
                    track = pickFromPool(slot.type, slotCategory(slot), {}, request);
            }
            if (!track) {
                nextSlot();
                continue;
            }
            PlanCursor after = pos;
            if (slot.kind == SlotKind::item)
                after = {pos.hourStart, pos.slotIndex + 1, false};
            else
                after.slotStarted = true;
            return PlannedItem{*track, label(*clock, slot, index),
                               resolveTransition(slot.transition, slot.stay, slot.overlapSeconds, false,
                                                 m_settings.transitions),
                               std::nullopt, after};
        }

        // Past the last slot.
        if (clock->loops()) {
            pos = {pos.hourStart, 0, false};
            continue;
        }
        const double gap = 3600.0 - elapsed;
        if (gap > kSmallestGap) {
            if (const std::optional<Track> jingle = filler(gap, avoid))
                return PlannedItem{*jingle,
                                   clock->name + QStringLiteral(" \u00b7 filler to the top of the hour"),
                                   Transition::crossfade(1.0), std::nullopt, pos};
        }
        pos = {Calendar::addHours(pos.hourStart, 1), 0, false};
    }
    return std::nullopt;
}

PlanCursor ClockPlanner::coldStart(Date hour, Date at, const HourClock* forcedClock) const
{
    const PlanCursor top{hour, 0, false};
    if (at - hour <= m_coldStartGrace)
        return top;
    const HourClock* clock = forcedClock ? forcedClock : m_clocks.clockFor(hour);
    if (!clock || clock->loops())
        return top;
    std::optional<int> lastBlock;
    for (size_t i = 0; i < clock->slots.size(); ++i) {
        const ClockSlot& s = clock->slots[i];
        if (s.kind != SlotKind::rotation)
            continue;
        if (s.untilSeconds > at - hour)
            return {hour, int(i), true};
        lastBlock = int(i);
    }
    // Items and hard starts before the chosen block are not played after a late start.
    return lastBlock ? PlanCursor{hour, *lastBlock, true} : top;
}

double ClockPlanner::nextHardOffset(size_t index, const std::vector<ClockSlot>& slots)
{
    int smallest = 3600;
    for (size_t i = index + 1; i < slots.size(); ++i)
        if (slots[i].hardStart)
            smallest = std::min(smallest, *slots[i].hardStart);
    return smallest;
}

std::optional<Track> ClockPlanner::pickFromPool(std::optional<TrackType> type,
                                                std::optional<int64_t> category, const Fits& fits,
                                                const Request& r) const
{
    if (m_settings.order == SelectionOrder::rotate) {
        const std::vector<const Track*>& rotation = m_library.pools().rotationView(type, category);
        const Track* picked = nullptr;
        if (r.plays && !r.plays->isEmpty()) {
            // The library's rotation order, with what the dry run played moved back by its plays.
            std::vector<const Track*> order(rotation);
            std::stable_sort(order.begin(), order.end(), [&r](const Track* a, const Track* b) {
                return TrackSelector::waitedLonger(*a, *b, r.plays);
            });
            picked = rotationPick(order, fits, r);
        } else {
            picked = rotationPick(rotation, fits, r);
        }
        if (picked)
            return *picked;
    }
    const std::vector<const Track*>& pool = m_library.pools().poolView(type, category);
    if (!fits)
        return pick(pool, r);
    std::vector<const Track*> fitting;
    fitting.reserve(pool.size());
    for (const Track* t : pool)
        if (fits(*t))
            fitting.push_back(t);
    return pick(fitting, r);
}

const Track* ClockPlanner::rotationPick(const std::vector<const Track*>& rotation, const Fits& fits,
                                        const Request& r) const
{
    // The rules of pick() and separated(), asked of one candidate at a time.
    const Date cutoff = now() - m_settings.repeatSeparationMinutes * 60.0;
    const qint64 artistMinutes = m_settings.artistSeparationMinutes;
    const qint64 albumMinutes = m_settings.albumSeparationMinutes;
    const auto held = [&r](const QHash<QString, Date>& lastUsed, qint64 minutes, const QString& text) {
        if (minutes < 1)
            return false;
        const QString key = separationKey(text);
        if (key.isEmpty())
            return false;
        const auto it = lastUsed.constFind(key);
        return it != lastUsed.constEnd() && r.at - *it < minutes * 60.0;
    };
    enum : uint8_t { artistHeld = 1, albumHeld = 2, samePrevious = 4 };
    // The first candidate (the one that waited longest) of each combination of rules holding
    // it back.
    std::array<const Track*, 8> first{};
    for (const Track* t : rotation) {
        // In play-time order: once one is too recent for the repeat rule, so is the rest.
        if (r.useHistory && !(TrackSelector::lastPlayed(*t, r.plays) < cutoff))
            break;
        if (r.avoid.contains(t->id) || (fits && !fits(*t)))
            continue;
        uint8_t f = 0;
        if (held(r.artistLastUsed, artistMinutes, t->artist))
            f |= artistHeld;
        if (held(r.albumLastUsed, albumMinutes, t->album))
            f |= albumHeld;
        if (!r.previousArtist.isEmpty() && t->artist == r.previousArtist)
            f |= samePrevious;
        if (f == 0)
            return t;
        if (!first[f])
            first[f] = t;
    }
    const auto passing = [&first, &r](uint8_t mask) {
        const Track* best = nullptr;
        for (uint8_t f = 0; f < 8; ++f)
            if (!(f & mask) && first[f] && (!best || TrackSelector::waitedLonger(*first[f], *best, r.plays)))
                best = first[f];
        return best;
    };
    // As separated() lets the rules give way: the album rule applies to what passed the
    // artist rule, both give way when nothing passes the artist rule, and each gives way
    // when it would leave nothing.
    uint8_t mask = 0;
    if (passing(artistHeld)) {
        mask = artistHeld;
        if (passing(artistHeld | albumHeld))
            mask |= albumHeld;
    }
    if (passing(mask | samePrevious))
        mask |= samePrevious;
    return passing(mask);
}

std::optional<Track> ClockPlanner::pick(const std::vector<const Track*>& list, const Request& r) const
{
    const QSet<int64_t>& avoid = r.avoid;
    const bool useHistory = r.useHistory;
    if (list.empty())
        return std::nullopt;
    // Repeat rule: measured from the present moment, not from `at`.
    const Date cutoff = now() - m_settings.repeatSeparationMinutes * 60.0;
    // The avoided ids are the queue's few: searched in a sorted list, not hashed per candidate.
    std::vector<int64_t> avoided(avoid.begin(), avoid.end());
    std::sort(avoided.begin(), avoided.end());
    const auto isAvoided = [&avoided](int64_t id) {
        return std::binary_search(avoided.begin(), avoided.end(), id);
    };
    std::vector<const Track*> candidates;
    candidates.reserve(list.size());
    for (const Track* t : list)
        if (!isAvoided(t->id) && (!useHistory || TrackSelector::lastPlayed(*t, r.plays) < cutoff))
            candidates.push_back(t);
    if (candidates.empty()) {
        for (const Track* t : list)
            if (!isAvoided(t->id))
                candidates.push_back(t);
        std::stable_sort(candidates.begin(), candidates.end(), [&r](const Track* a, const Track* b) {
            return TrackSelector::lastPlayed(*a, r.plays) < TrackSelector::lastPlayed(*b, r.plays);
        });
        if (candidates.size() > 5)
            candidates.resize(5);
    }
    if (candidates.empty()) // every track is avoided: avoiding gives way
        candidates = list;

    return TrackSelector::nextOf(
        separated(candidates, r.at, r.previousArtist, r.artistLastUsed, r.albumLastUsed), m_settings.order,
        r.plays);
}

std::optional<Track> ClockPlanner::filler(double gap, const QSet<int64_t>& avoid) const
{
    const std::vector<const Track*>& pool = m_library.pools().poolView(TrackType::jingle, std::nullopt);
    if (pool.empty())
        return std::nullopt;
    std::vector<const Track*> fitting;
    for (const Track* t : pool)
        if (playingLength(*t) <= gap + kFillerAllowance)
            fitting.push_back(t);

    if (fitting.empty()) {
        if (gap <= kSmallestGap)
            return std::nullopt;
        // Nothing fits: the shortest jingle, even when avoided and even though it overruns.
        const auto shortest = std::min_element(pool.begin(), pool.end(), [](const Track* a, const Track* b) {
            return playingLength(*a) < playingLength(*b);
        });
        return **shortest;
    }
    std::stable_sort(fitting.begin(), fitting.end(),
                     [](const Track* a, const Track* b) { return playingLength(*a) > playingLength(*b); });
    if (fitting.size() > 3)
        fitting.resize(3);
    std::vector<const Track*> longest;
    for (const Track* t : fitting)
        if (!avoid.contains(t->id))
            longest.push_back(t);
    return TrackSelector::nextOf(longest.empty() ? fitting : longest, m_settings.order);
}

QString ClockPlanner::label(const HourClock& clock, const ClockSlot& slot, size_t index) const
{
    const QString prefix =
        clock.name + QStringLiteral(" \u00b7 ") + QString::number(index + 1) + QStringLiteral(". ");
    if (slot.kind == SlotKind::item && slot.trackID)
        if (const std::optional<Track> fixed = m_library.track(*slot.trackID))
            return prefix + QStringLiteral("Fixed: ") + fixed->title;
    QString kind;
    if (slot.kind == SlotKind::rotation)
        kind = (slot.type ? quorvane::label(*slot.type) : QStringLiteral("Any")) + QStringLiteral(" block");
    else
        kind = slot.type ? quorvane::label(*slot.type) : QStringLiteral("Track");
    return prefix + kind + QStringLiteral(" \u00b7 ") + m_library.path(slotCategory(slot));
}

} // namespace quorvane
