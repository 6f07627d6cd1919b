/*
 * Keeps two records: what the decks play and what is announced. A song start sets both; a cart
 * replaces only the announced one and notes its slot, and when that slot ends, or carts are
 * switched off, the deck record is announced again. Song starts and announced carts enter the
 * history, but a change of the next song does not.
 */
#include "playout/NowPlayingCenter.h"

#include "core/Clock.h"
#include "core/StationDefaults.h"

namespace quorvane {

QString NowPlayingInfo::display() const
{
    return artist.isEmpty() ? title : artist + " - " + title;
}

NowPlayingCenter::NowPlayingCenter(QObject* parent) : QObject(parent)
{
    m_includeCarts = settings::nowPlayingIncludeCarts.read();
}

void NowPlayingCenter::setIncludeCarts(bool on)
{
    if (on == m_includeCarts)
        return;
    m_includeCarts = on;
    settings::nowPlayingIncludeCarts.write(on);
    Q_EMIT includeCartsChanged();
    if (!on)
        endCartOverride();
}

void NowPlayingCenter::update(const Track& track, const QString& category, const std::optional<Track>& next)
{
    NowPlayingInfo info;
    info.title = track.title;
    info.artist = track.artist;
    info.type = track.type;
    info.category = category;
    info.duration = playingLength(track);
    info.startedAt = now();
    if (next) {
        info.nextTitle = next->title;
        info.nextArtist = next->artist;
    }
    m_deckInfo = info;
    // Once the slot is forgotten, the cart's own end no longer matches in cartEnded() and cannot
    // announce the song a second time.
    m_cartSlot.reset();
    setCurrent(info);
    remember(info);
}

void NowPlayingCenter::updateNext(const std::optional<Track>& next)
{
    const QString title = next ? next->title : QString();
    const QString artist = next ? next->artist : QString();
    // The deck record follows even while a cart is announced, so the song comes back with the
    // right next title.
    if (!m_deckInfo.title.isEmpty()) {
        m_deckInfo.nextTitle = title;
        m_deckInfo.nextArtist = artist;
    }
    if (m_current.title.isEmpty())
        return;
    NowPlayingInfo copy = m_current;
    copy.nextTitle = title;
    copy.nextArtist = artist;
    if (copy != m_current)
        setCurrent(copy);
}

void NowPlayingCenter::clear()
{
    m_deckInfo = NowPlayingInfo::idle();
    // With a cart announced only the deck record goes idle, and the cart's end then announces
    // that.
    if (m_cartSlot || m_current.title.isEmpty())
        return;
    setCurrent(NowPlayingInfo::idle());
}

void NowPlayingCenter::cartStarted(int slot, const QString& title, double duration)
{
    if (!m_includeCarts || title.isEmpty())
        return;
    NowPlayingInfo info;
    info.title = title;
    info.category = QStringLiteral("Cart");
    info.duration = duration;
    info.startedAt = now();
    info.isCart = true;
    // With idle decks the next song is taken from what is announced, which may be an earlier cart.
    const NowPlayingInfo& source = m_deckInfo.title.isEmpty() ? m_current : m_deckInfo;
    info.nextTitle = source.nextTitle;
    info.nextArtist = source.nextArtist;
    // A later cart takes over the announcement: if slot 3 is fired during slot 1, the end of slot
    // 1 changes nothing.
    m_cartSlot = slot;
    setCurrent(info);
    remember(info);
}

void NowPlayingCenter::cartEnded(int slot)
{
    if (m_cartSlot == slot)
        endCartOverride();
}

void NowPlayingCenter::endCartOverride()
{
    if (!m_cartSlot)
        return;
    m_cartSlot.reset();
    if (m_current != m_deckInfo)
        setCurrent(m_deckInfo);
}

void NowPlayingCenter::setCurrent(const NowPlayingInfo& info)
{
    m_current = info;
    Q_EMIT currentChanged();
}

void NowPlayingCenter::remember(const NowPlayingInfo& info)
{
    m_history.insert(m_history.begin(), info);
    if (m_history.size() > size_t(kHistoryLimit))
        m_history.resize(kHistoryLimit);
    Q_EMIT historyChanged();
}

} // namespace quorvane
