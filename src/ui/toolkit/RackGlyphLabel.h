#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QLabel>

namespace quorvane {

/// A label led by a glyph (a warning, a check mark) drawn in the label's own text colour, so
/// the mark and its words read as one line and take the skin together. Without a glyph it is
/// a plain label.
class RackGlyphLabel : public QLabel {
    Q_OBJECT
public:
    explicit RackGlyphLabel(QWidget* parent = nullptr);

    void setGlyph(RackGlyph::Kind glyph);
    RackGlyph::Kind glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The glyph's side: the label font's cap height and a bit.
    int glyphSide() const;

    RackGlyph::Kind m_glyph = RackGlyph::Kind::none;
};

} // namespace quorvane
