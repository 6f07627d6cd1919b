/*
 * Paints a row straight from the model's Track, placing the fixed columns from the right edge
 * inwards so that the title block absorbs any change of width.
 */
#include "ui/screens/onair/LibraryTrackDelegate.h"

#include "core/Models.h"
#include "ui/screens/onair/LibraryTrackModel.h"
#include "ui/screens/onair/OnAirRow.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QPainter>

namespace quorvane {

void LibraryTrackDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The model's data() gives only the title and a tooltip, so the track itself is needed here.
    // Under any other model, a proxy included, the row stays blank.
    const auto* model = qobject_cast<const LibraryTrackModel*>(index.model());
    if (!model)
        return;
    const Track& track = model->track(index.row());
    const SkinPalette& skin = Rack::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(6, 3, -6, -3);
    if (index.row() % 2 == 1)
        OnAirRow::shade(*painter, option.rect, skin.steel2, 0.35);

    // Right to left: the length, the type, then the title block takes what is left.
    QRectF length(row.right() - 58, row.top(), 58, row.height());
    painter->setFont(RackFonts::label(12, QFont::Medium));
    painter->setPen(skin.textPrimary);
    painter->drawText(length, Qt::AlignRight | Qt::AlignVCenter, formatTime(track.duration));
    QRectF type(length.left() - 10 - 64, row.top(), 64, row.height());
    painter->setFont(RackFonts::label(9, QFont::Bold));
    painter->setPen(skin.textDim);
    painter->drawText(type, Qt::AlignLeft | Qt::AlignVCenter, label(track.type).toUpper());

    RackGlyph::paint(*painter, QRectF(row.left(), row.center().y() - 7, 22, 14), RackGlyph::Kind::note,
                     skin.violet);
    // In a row 400 wide the inset edges are 6 and 394, the length starts at 336 and the type at
    // 262. The block then runs from 38 to 252, 214 wide.
    const QRectF block(row.left() + 32, row.top(), type.left() - 10 - (row.left() + 32), row.height());
    OnAirRow::titleBlock(*painter, block, track.title, track.artist, 1);
    painter->restore();
}

QSize LibraryTrackDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The height is the same whatever the text; the 3 above and below in paint leave 36 of the 42.
    return {option.rect.width(), kRowHeight};
}

} // namespace quorvane
