#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace quorvane {

struct SkinPalette;

/// One preset of the station sound screen's grids: the preset's name in capitals on a tile
/// that is filled with the panel's accent while it is the panel's preset. The tile paints
/// its face; a lit tile's glow is painted by the grid beneath it, so it may spread into the
/// gaps between tiles.
class PresetTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 26;

    /// How a tile is drawn.
    struct Look {
        QColor fill;
        QColor text;
        QColor border;
        /// Only for a selected tile on a skin that glows.
        std::optional<QColor> glow;
        qreal radius = 0;
    };
    static Look look(bool selected, const SkinPalette& skin, const QColor& accent);

    PresetTile(const QString& name, const QColor& accent, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    Look currentLook() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_accent;
    bool m_selected = false;
};

} // namespace quorvane
