// The operator's queue gestures: drops on the queue and on a deck, and Move to Top.
#include "scheduling/AutoDJ.h"

#include "library/LibraryStore.h"

namespace quorvane {

void AutoDJ::handleDrop(const QStringList& payloads)
{
    for (const QString& text : payloads) {
        // A queue row dropped on the queue is reordered by the list itself, not here.
        const autodj::DropPayload payload = autodj::parseDropPayload(text);
        const auto* dropped = std::get_if<autodj::TrackPayload>(&payload);
        if (!dropped)
            continue;
        const std::optional<Track> track = m_library.track(dropped->trackID);
        if (!track)
            continue;
        m_queue.push_back(autodj::operatorItem(*track));
        Q_EMIT queueChanged();
        retimeQueue();
    }
}

void AutoDJ::dropOnDeck(const QStringList& payloads, bool playNow)
{
    if (payloads.isEmpty())
        return;
    const autodj::DropPayload payload = autodj::parseDropPayload(payloads.first());
    if (const auto* row = std::get_if<autodj::QueuePayload>(&payload)) {
        moveToTop(row->itemID);
    } else if (const auto* dropped = std::get_if<autodj::TrackPayload>(&payload)) {
        const std::optional<Track> track = m_library.track(dropped->trackID);
        if (!track)
            return;
        m_queue.insert(m_queue.begin(), autodj::operatorItem(*track));
        Q_EMIT queueChanged();
        retimeQueue();
    } else {
        return;
    }
    // On the deck that is on air, or with nothing playing, the dropped item starts at once;
    // on the other deck it simply plays next.
    if (!playNow && m_engine.isPlaying())
        return;
    playNext();
}

void AutoDJ::moveToTop(const QUuid& id)
{
    const auto it =
        std::find_if(m_queue.begin(), m_queue.end(), [&id](const QueueItem& item) { return item.id == id; });
    if (it == m_queue.end())
        return;
    std::rotate(m_queue.begin(), it, it + 1);
    Q_EMIT queueChanged();
    retimeQueue();
}

} // namespace quorvane
