#pragma once

#include "core/Models.h"
#include "ui/toolkit/RackPanel.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quorvane {

class NowPlayingCenter;
class StreamingHub;

/// Which titles the stream servers receive: the track types announced by their own title,
/// the text sent for everything else, and what is on air now.
class MetadataSection : public RackPanel {
    Q_OBJECT
public:
    MetadataSection(StreamingHub& hub, NowPlayingCenter& center, QWidget* parent = nullptr);

    /// Switching a type on appends it once; switching it off removes every copy of it.
    static QStringList toggled(QStringList announced, TrackType type, bool on);
    /// "—" while nothing with a title is on air, else the display text.
    static QString preview(const QString& title, const QString& artist);

    QCheckBox* typeToggle(TrackType type) const;

private:
    void refresh();

    StreamingHub& m_hub;
    NowPlayingCenter& m_center;
    std::vector<QCheckBox*> m_toggles;
    QLineEdit* m_fallback;
    QLabel* m_preview;
};

} // namespace quorvane
