#pragma once

#include "core/Models.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

/// What the station announces as playing: the one record the stream metadata, the export
/// files and the screens read.
struct NowPlayingInfo {
    /// Empty = nothing on air.
    QString title;
    /// Empty for carts.
    QString artist;
    /// Absent for carts and when idle.
    std::optional<TrackType> type;
    /// The track's category path, or "Cart" for a cart.
    QString category;
    /// Seconds that play.
    double duration = 0;
    /// When it started; the distant past (0) when idle.
    Date startedAt = 0;
    QString nextTitle;
    QString nextArtist;
    bool isCart = false;

    /// "artist - title", or the title alone without an artist.
    QString display() const;
    static NowPlayingInfo idle() { return {}; }

    bool operator==(const NowPlayingInfo&) const = default;
};

/// The one place that says what the station is playing: the song on air with its category
/// and the next song, or, while carts are announced, the pad just fired. Keeps the announced
/// history, newest first. Main thread only.
class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 200;

    explicit NowPlayingCenter(QObject* parent = nullptr);

    const NowPlayingInfo& current() const { return m_current; }
    const std::vector<NowPlayingInfo>& history() const { return m_history; }
    bool includeCarts() const { return m_includeCarts; }
    /// Persists the choice; switching off ends a cart announcement at once.
    void setIncludeCarts(bool on);

    /// A song went on air; ends any cart announcement.
    void update(const Track& track, const QString& category, const std::optional<Track>& next);
    /// The next song changed (nothing when the queue is empty).
    void updateNext(const std::optional<Track>& next);
    /// Nothing is on the decks any more; an announced cart stays until it ends.
    void clear();
    void cartStarted(int slot, const QString& title, double duration);
    void cartEnded(int slot);

Q_SIGNALS:
    /// Emitted on every assignment of `current`, even of an equal record after a song start.
    void currentChanged();
    void historyChanged();
    void includeCartsChanged();

private:
    void setCurrent(const NowPlayingInfo& info);
    void endCartOverride();
    void remember(const NowPlayingInfo& info);

    NowPlayingInfo m_current;
    std::vector<NowPlayingInfo> m_history;
    bool m_includeCarts = true;
    NowPlayingInfo m_deckInfo;
    std::optional<int> m_cartSlot;
};

} // namespace quorvane
