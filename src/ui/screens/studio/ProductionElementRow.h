#pragma once

#include "carts/PreviewPlayer.h"
#include "core/Models.h"
#include "voice/StationIDProduction.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QPushButton;
class QToolButton;

namespace quorvane {

namespace audio {
class SoundServer;
}

class LibraryStore;
class Pickers;

/// One element of a station-ID production (intro, bed or outro): its caption, a menu that
/// picks it from fitting library tracks or from a file, and play and stop keys for its own
/// preview. It writes only through `set`; its owner decides when the value is saved, and
/// calls refresh() when the value changed elsewhere.
class ProductionElementRow : public QWidget {
    Q_OBJECT
public:
    /// Which tracks the row offers: a sting before or after the voice, or music under it.
    enum class Kind { stinger, bed };
    static constexpr int kMaxCandidates = 150;

    using Get = std::function<std::optional<ProductionElement>()>;
    using Set = std::function<void(const std::optional<ProductionElement>&)>;

    ProductionElementRow(const QString& label, Kind kind, LibraryStore& library, Pickers& pickers,
                         audio::SoundServer* sound, Get get, Set set, QWidget* parent = nullptr);

    /// The tracks the row offers, in title order (localised, case-insensitive, stable),
    /// at most 150. A stinger takes themes, jingles and beds; a bed row takes themes and
    /// beds, and any track whose title or path speaks of a "bed" or an "instrumental".
    static std::vector<Track> candidates(const std::vector<Track>& tracks, Kind kind);
    /// The element made from a library track: its path and title, the cue-in raised to 0,
    /// the cue-out capped at the duration (-1 when the track has none).
    static ProductionElement element(const Track& track);
    /// The element made from a chosen file: its name without extension, the whole file.
    static ProductionElement element(const QString& file);

    PreviewPlayer& preview() { return m_preview; }

    /// Shows the bound value again.
    void refresh();
    /// Fills the menu from the library as it is now (the menu does it as it opens).
    void rebuildMenu();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void chooseFile();
    void write(const std::optional<ProductionElement>& element);

    Kind m_kind;
    LibraryStore& m_library;
    Pickers& m_pickers;
    Get m_get;
    Set m_set;
    PreviewPlayer m_preview;
    QToolButton* m_button;
    QMenu* m_menu;
    QPushButton* m_play;
    QPushButton* m_stop;
};

} // namespace quorvane
