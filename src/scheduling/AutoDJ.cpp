/*
 * Keeps a play queue planned ahead and hands it to the playout engine on request. The engine pulls
 * through the installed hooks: takeNext() pops the head into m_lastPopped, and the start report
 * then reaches trackStarted(), which compares the real start with the planned one. refill()
 * extends the queue from m_planCursor and retimeQueue() recomputes the starts, so whoever drops
 * planned items must also decide where the cursor goes. tick() does the timed work in a fixed
 * order and gives up the rest of its turn once something fires.
 */
#include "scheduling/AutoDJ.h"

#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "scheduling/TimedEventStore.h"
#include "core/StationDefaults.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr double kColdStartGrace = 30.0;
constexpr int kStartAttempts = 5;
// Seconds between the refills and the idle restarts that tick() makes, so neither runs on each
// tick.
constexpr double kRefillInterval = 2.0;
constexpr double kIdleRetryInterval = 1.0;

/// The settings of the rules, in the order of AutoDJ::Rule.
const Setting<int>* const kRules[] = {&settings::queueDepth, &settings::repeatSeparationMinutes,
                                      &settings::artistSeparationMinutes, &settings::albumSeparationMinutes};

const Setting<int>& ruleSetting(AutoDJ::Rule rule)
{
    // The enum value is the table index, so a rule added or moved in AutoDJ::Rule needs the same
    // change in kRules, or another setting is read and written.
    return *kRules[int(rule)];
}

bool isRuleKey(const QString& key)
{
    return std::any_of(std::begin(kRules), std::end(kRules),
                       [&key](const Setting<int>* rule) { return key == rule->key(); });
}

} // namespace

AutoDJ::AutoDJ(LibraryStore& library, ClockStore& clocks, TimedEventStore& events, PlayoutLink& engine,
               NowPlayingCenter& nowPlaying, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_library(library), m_clocks(clocks), m_events(events), m_engine(engine),
      m_nowPlaying(nowPlaying), m_defaults(defaults),
      m_planner(
          std::make_unique<ClockPlanner>(library, clocks, PlannerSettings::read(defaults), kColdStartGrace))
{
    // A change takes effect from the next item planned; what is queued keeps its picks.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        // The planner gets its settings before rulesChanged() goes out, because selectionOrder()
        // answers from the planner and a listener may read it at once.
        if (PlannerSettings::readsKey(key))
            m_planner->setSettings(PlannerSettings::read(m_defaults));
        if (key == settings::selectionOrder.key() || isRuleKey(key))
            Q_EMIT rulesChanged();
    });
    // The engine must never keep the Auto DJ alive, nor call into it once it is gone: the
    // questions hold it weakly, and its connections end with it.
    const QPointer<AutoDJ> self(this);
    PlayoutHooks hooks;
    hooks.nextItemProvider = [self]() -> std::optional<std::pair<Track, Transition>> {
        return self ? self->takeNext() : std::nullopt;
    };
    hooks.peekTransition = [self]() -> std::optional<Transition> {
        if (!self || self->m_queue.empty())
            return std::nullopt;
        return self->m_queue.front().transition;
    };
    hooks.peekNextTrack = [self]() -> std::optional<Track> { return self ? self->head() : std::nullopt; };
    m_engine.installHooks(std::move(hooks));
    connect(&m_engine, &PlayoutLink::trackStarted, this, &AutoDJ::trackStarted);
    connect(&m_engine, &PlayoutLink::ticked, this, &AutoDJ::tick);
    connect(&m_engine, &PlayoutLink::songResumed, this, &AutoDJ::songResumed);
}

// Defined here, where ClockPlanner is a complete type; the header only declares it, and the
// unique_ptr has to delete it.
AutoDJ::~AutoDJ() = default;

void AutoDJ::setQueue(std::vector<QueueItem> queue)
{
    m_queue = std::move(queue);
    Q_EMIT queueChanged();
}

void AutoDJ::clearQueue()
{
    m_queue.clear();
    m_planCursor.reset();
    Q_EMIT queueChanged();
}

std::optional<Track> AutoDJ::head() const
{
    if (m_queue.empty())
        return std::nullopt;
    return m_queue.front().track;
}

void AutoDJ::dropAutoItems()
{
    // Leaves m_planCursor alone: trackStarted() then sets it back to the started item, while
    // rebuildAutoQueue() clears it.
    if (autodj::removeAutoItems(m_queue))
        Q_EMIT queueChanged();
}

std::optional<std::pair<Track, Transition>> AutoDJ::takeNext()
{
    if (m_queue.empty())
        refill();
    if (m_queue.empty())
        return std::nullopt;

    const QueueItem& first = m_queue.front();
    if (m_engine.isAuto() && first.isAuto && first.hardAt && *first.hardAt - now() > autodj::kFillerLead) {
        // The head must start at its time; bridge the gap rather than start it early.
        m_lastPopped.reset();
        // The head stays queued, and blockedIDs() keeps the filler from being a track that is
        // queued or on air. Without a filler nothing is handed out.
        const std::optional<Track> filler = m_planner->filler(*first.hardAt - now(), blockedIDs());
        if (!filler)
            return std::nullopt;
        return std::pair{*filler, Transition::crossfade(1.0)};
    }

    // Copied before the erase, which leaves `first` dangling. The copy also keeps the planned
    // start and cursor that trackStarted() needs.
    m_lastPopped = m_queue.front();
    m_queue.erase(m_queue.begin());
    Q_EMIT queueChanged();
    return std::pair{m_lastPopped->track, m_lastPopped->transition};
}

Date AutoDJ::retimeQueue()
{
    m_nowPlaying.updateNext(head());
    const Date t = now();
    const std::optional<Track> onAir = m_engine.isPlaying() ? m_engine.nowPlaying() : std::nullopt;
    // The first item follows what is on air: with 40 s remaining the chain begins at t + 40, and
    // on an idle engine at t.
    const Date onAirEnd = m_engine.isPlaying() ? t + m_engine.remaining() : t;
    bool changed = false;
    const Date end = autodj::retime(m_queue, t, onAirEnd, onAir ? playingLength(*onAir) : 0.0,
                                    plannerSettings().transitions, &changed);
    if (changed)
        Q_EMIT queueChanged();
    return end;
}

void AutoDJ::refill()
{
    const qint64 depth = autodj::refillDepth(settings::queueDepth.read(m_defaults));
    const Date horizon = now() + autodj::kRefillHorizon;
    // `end` first tells whether the queue reaches the horizon, then serves as the running start
    // time of each item added below.
    Date end = retimeQueue();
    // The periodic refill mostly finds the queue deep and long enough: it has re-timed, and
    // copying the play-history maps (thousands of artists and albums) would buy nothing.
    if (qint64(m_queue.size()) >= depth && end >= horizon)
        return;

    const std::optional<Track> onAir = m_engine.isPlaying() ? m_engine.nowPlaying() : std::nullopt;
    // The artist just before the next addition: the queue's tail, else the track on air, else
    // none.
    QString previousArtist = !m_queue.empty() ? m_queue.back().track.artist
                             : onAir          ? onAir->artist
                                              : QString();

    // What is on air and queued counts as played at its (planned) time for the separation rules.
    QHash<QString, Date> artists = m_library.pools().artistLastPlayed();
    // These are local copies, so planned plays shape the picks below without entering the
    // library's own history.
    QHash<QString, Date> albums = m_library.pools().albumLastPlayed();
    const Date n = now();
    if (onAir && !onAir->artist.isEmpty())
        artists.insert(ClockPlanner::separationKey(onAir->artist), n);
    for (const QueueItem& item : m_queue) {
        const Date d = item.plannedStart.value_or(n);
        if (!item.track.artist.isEmpty())
            artists.insert(ClockPlanner::separationKey(item.track.artist), d);
        if (!item.track.album.isEmpty())
            albums.insert(ClockPlanner::separationKey(item.track.album), d);
    }

    bool added = false;
    // Both goals must be met: at depth 3, three short items that end before the horizon still get
    // a fourth. The cap ends a run of very short tracks that would need too many additions.
    for (int additions = 0; qint64(m_queue.size()) < depth || end < horizon; ++additions) {
        if (additions >= autodj::kRefillMaxAdditions)
            break;
        // blockedIDs() is asked again each round, so a track added in the last round is not
        // offered as free.
        const std::optional<PlannedItem> planned = m_planner->next(
            {m_planCursor, end, blockedIDs(), previousArtist, true, nullptr, artists, albums});
        if (!planned)
            break;
        m_planCursor = planned->cursorAfter;

        QueueItem item;
        item.track = planned->track;
        item.isAuto = true;
        item.source = planned->source;
        item.transition = planned->transition;
        item.hardAt = planned->hardAt;
        // Each item carries the position after itself, so planning can later resume from that item
        // rather than from the end of the queue.
        item.cursorAfter = planned->cursorAfter;
        m_queue.push_back(item);
        added = true;

        if (!item.track.artist.isEmpty())
            artists.insert(ClockPlanner::separationKey(item.track.artist), end);
        if (!item.track.album.isEmpty())
            albums.insert(ClockPlanner::separationKey(item.track.album), end);
        // Only an estimate for planning on; the retimeQueue() at the end sets the starts that are
        // stored.
        end += autodj::planAdvance(item.track, item.transition, plannerSettings().transitions);
        previousArtist = item.track.artist;
    }
    if (added)
        Q_EMIT queueChanged();
    // New items have no planned start until this call, and without one trackStarted() cannot
    // measure their drift.
    retimeQueue();
}

void AutoDJ::trackStarted(const Track& track)
{
    m_library.markPlayed(track.id);

    // Matched by track id, since starts also come from outside the queue. The memory is used up at
    // once, so a later start of the same track is not measured against an old plan.
    if (m_lastPopped && m_lastPopped->track.id == track.id) {
        const QueueItem item = *m_lastPopped;
        m_lastPopped.reset();
        // Only a planned item without a fixed time can show drift. A start 45 s after its planned
        // time gives +45, an early one a negative value.
        if (m_engine.isAuto() && item.isAuto && !item.hardAt && item.plannedStart && item.cursorAfter) {
            const double drift = now() - *item.plannedStart;
            const bool autoQueued =
                std::any_of(m_queue.begin(), m_queue.end(), [](const QueueItem& q) { return q.isAuto; });
            if (std::abs(drift) > autodj::kDriftLimit && autoQueued) {
                dropAutoItems();
                // The dropped items were planned to follow this one, so planning resumes right
                // after it and their places in the clock are filled again, now timed from the real
                // start.
                m_planCursor = item.cursorAfter;
                m_engine.setStatus(autodj::driftStatus(drift));
            }
        }
    }

    if (m_engine.isAuto() && !m_holdRefill)
        refill();
    // Comes after the refill, so the next track shown is the new head.
    m_nowPlaying.update(track, m_library.path(track.categoryID), head());
}

void AutoDJ::songResumed(const Track& track)
{
    // Does not call markPlayed(), so picking a song up again is not recorded as another play.
    m_nowPlaying.update(track, m_library.path(track.categoryID), head());
}

void AutoDJ::setAuto(bool on)
{
    // The engine's mode is switched first, because takeNext() and trackStarted() ask it during the
    // starts below.
    m_engine.setAuto(on);
    if (!on)
        return;
    // With no planned items left, the old cursor may belong to a time long past, so planning
    // restarts from the clock. Otherwise it continues behind the items still queued.
    if (std::none_of(m_queue.begin(), m_queue.end(), [](const QueueItem& q) { return q.isAuto; }))
        m_planCursor.reset();
    refill();
    if (!m_engine.isPlaying())
        attemptStarts();
}

bool AutoDJ::attemptStarts()
{
    // Each attempt asks for a new item, so one that fails to start is already off the queue and
    // the next gets its turn. The limit keeps a row of unplayable tracks from emptying the queue
    // in one go.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const auto next = m_engine.nextItem();
        if (!next)
            return false;
        if (m_engine.startTrack(next->first, next->second))
            return true;
    }
    return false;
}

void AutoDJ::playNext()
{
    // Starts that failed with items still queued leave the status as it is.
    if (!attemptStarts() && m_queue.empty())
        m_engine.setStatus(autodj::emptyQueueStatus());
}

void AutoDJ::rebuildAutoQueue(bool force)
{
    dropAutoItems();
    // Keeping the cursor would continue behind the dropped items and leave their part of the clock
    // unplanned.
    m_planCursor.reset();
    if (force || m_engine.isAuto())
        refill();
}

void AutoDJ::pruneQueue()
{
    QSet<int64_t> known;
    for (const Track& track : m_library.tracks())
        known.insert(track.id);
    if (std::erase_if(m_queue, [&known](const QueueItem& item) { return !known.contains(item.track.id); }) >
        0)
        Q_EMIT queueChanged();
    // Items behind a removed one move up, so their starts change.
    retimeQueue();
}

const PlannerSettings& AutoDJ::plannerSettings() const
{
    return m_planner->settings();
}

int AutoDJ::rule(Rule rule) const
{
    return ruleSetting(rule).read(m_defaults);
}

void AutoDJ::setRule(Rule rule, int value)
{
    // Nothing is updated here directly; the change comes back through the UserDefaults::changed
    // handler in the constructor.
    ruleSetting(rule).write(value, m_defaults);
}

QString AutoDJ::ruleKey(Rule rule)
{
    return ruleSetting(rule).key();
}

void AutoDJ::setSelectionOrder(SelectionOrder order)
{
    settings::selectionOrder.write(rawValue(order), m_defaults);
}

QSet<int64_t> AutoDJ::blockedIDs() const
{
    QSet<int64_t> ids;
    for (const QueueItem& item : m_queue)
        ids.insert(item.track.id);
    if (m_engine.isPlaying())
        if (const std::optional<Track> onAir = m_engine.nowPlaying())
            ids.insert(onAir->id);
    return ids;
}

void AutoDJ::tick(Date now)
{
    if (!m_engine.isPlaying())
        m_nowPlaying.clear();
    // Timed events come before the mode check, so they fire in MANUAL too; everything below it
    // needs AUTO.
    if (fireDueEvents(now))
        return;
    if (!m_engine.isAuto())
        return;
    if (fireDueHardTriggers(now))
        return;

    const Date limit = now + autodj::kEarliest;
    for (size_t i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].isAuto && m_queue[i].hardAt && *m_queue[i].hardAt <= limit) {
            // Firing changes the queue and makes `i` stale, so the loop must not go on.
            fireHardTrigger(int(i));
            return;
        }
    }

    if (now >= m_nextRefillCheck) {
        m_nextRefillCheck = now + kRefillInterval;
        refill();
    }
    // Runs after the refill, so an idle engine finds newly planned items to start.
    if (!m_engine.isPlaying() && now >= m_idleRetry) {
        m_idleRetry = now + kIdleRetryInterval;
        attemptStarts();
    }
}

} // namespace quorvane
