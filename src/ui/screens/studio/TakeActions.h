#pragma once

#include "core/Models.h"
#include "ui/screens/StationStores.h"
#include "voice/StationIDProduction.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quorvane {

class PreviewPlayer;

/// What the two recorder panels do with a take, apart from their widgets: the record key,
/// asking the finisher for the final file, filing it in the library or on a pad, and
/// ending the take's cycle. The finisher's answer may come long after the press, when the
/// panel that asked may be gone (a tab switch or a skin change builds screens anew), so
/// everything here works on the stores alone.
class TakeActions {
public:
    explicit TakeActions(const StationStores& stores) : m_stores(stores) {}

    /// The record key: stops a running take; otherwise takes a live microphone off air
    /// with `offAirMessage`, stops the preview, forgets the last processed take and starts
    /// a new one. A running voice monitor is left alone.
    void record(PreviewPlayer& preview, const QString& offAirMessage) const;
    /// Hands `then` the final file of the finished take. The take is fixed now: when the
    /// file arrives, `then` runs only while the recorder still holds that same take (not
    /// after a discard, nor over a newer take). False when there is no finished take.
    bool withFinalFile(bool useFX, const std::optional<StationIDProduction>& production,
                       std::function<void(const QString& file)> then) const;
    /// Files `file` as a new track titled `title` of `type` in the top-level category
    /// `category` (made when missing), with its cue points from the silence analysis (the
    /// whole file when that fails), measured off the main thread. `then` gets the new track, or
    /// none when the library refused it; a second call for a take still being filed does
    /// nothing.
    static void fileInLibrary(LibraryStore& library, const QString& file, const QString& title,
                              const QString& category, TrackType type,
                              std::function<void(const std::optional<Track>& track)> then);
    /// Loads `file` onto the pad and gives the pad `name`; false, with the pad's name and
    /// row untouched, when the pad could not read the file.
    static bool loadOntoPad(CartBank& bank, int slot, const QString& file, const QString& name);
    /// Ends the take's cycle: the finisher forgets it and its message, the recorder its take.
    static void finish(TakeFinisher& finisher, MicRecorder& recorder);
    /// Discard: stops the preview, forgets the processed take and deletes the raw one.
    void discard(PreviewPlayer& preview) const;

    /// `name` without outer blanks and tabs; when nothing is left, `prefix` and the moment
    /// in the user's short date and time (or the short time alone).
    static QString resolvedName(const QString& name, const QString& prefix, const QDateTime& at,
                                bool withDate);
    /// The status line: the finisher's message first, then what the caller puts next.
    const StationStores& stores() const { return m_stores; }

private:
    StationStores m_stores;
};

} // namespace quorvane
