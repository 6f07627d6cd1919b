/*
 * Paints a compact field showing a track choice and, on a click, opens a popup list under it. The
 * button leaves its own choice alone when a row is picked: the id goes out through chosen(), and
 * the face changes once setSelection() is called with it. The label is looked up in the library at
 * each paint, so a repaint is enough to follow a library change.
 */
#include "ui/screens/scheduling/TrackPickButton.h"

#include "library/LibraryStore.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/TrackChoiceList.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

// `library` is kept by reference and must outlive the button. `pool` is only stored here;
// openPopup() runs it at each opening.
TrackPickButton::TrackPickButton(const LibraryStore& library, std::function<std::vector<Track>()> pool,
                                 QWidget* parent)
    : QAbstractButton(parent), m_library(library), m_pool(std::move(pool))
{
    setFont(RackFonts::system(12, QFont::Normal));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &TrackPickButton::openPopup);
    connect(&library, &LibraryStore::tracksChanged, this, qOverload<>(&QWidget::update));
}

void TrackPickButton::setSelection(std::optional<int64_t> trackID)
{
    m_selection = trackID;
    setToolTip(label());
    update();
}

QString TrackPickButton::label() const
{
    return SchedulingRules::trackPickLabel(m_selection, m_library);
}

QColor TrackPickButton::labelColor() const
{
    return m_selection ? Rack::current().amber : Rack::current().textDim;
}

TrackChoiceList* TrackPickButton::popup() const
{
    return m_popup.data();
}

void TrackPickButton::openPopup()
{
    if (m_popup)
        m_popup->close();
    // The list has no parent, so WA_DeleteOnClose is what frees it, and the QPointer m_popup then
    // turns null by itself.
    auto* list = new TrackChoiceList(m_pool(), [this](std::optional<int64_t> id) {
        // close() merely schedules the deletion, so the list and this lambda are still alive when
        // chosen() goes out.
        if (m_popup)
            m_popup->close();
        Q_EMIT chosen(id);
    });
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    m_popup = list;
    list->move(mapToGlobal(QPoint(0, height() + 2)));
    list->show();
    list->searchField()->setFocus();
}

QSize TrackPickButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 36 px beside the text cover what paintEvent() takes away (8 + 8 at the edges, 18 for the
    // chevron and its gap) with 2 to spare: a 100 px label asks for 136 and gets 102. Above 304 px
    // the cap of 340 holds and the label is elided.
    return {std::min(340, metrics.horizontalAdvance(label()) + 8 + 6 + 4 + 10 + 8), metrics.height() + 8};
}

void TrackPickButton::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 5, 5);
    p.fillPath(shape, skin.steel2);
    p.setPen(QPen(skin.hairline, 1));
    p.drawPath(shape);

    const QColor ink = labelColor();
    const QRectF content = QRectF(rect()).adjusted(8, 4, -8, -4);
    const qreal chevronWidth = 8;
    // The up-and-down chevron at the trailing end.
    const QRectF chevron(content.right() - chevronWidth, content.center().y() - 6, chevronWidth, 12);
    QPen pen(ink, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const qreal cx = chevron.center().x();
    p.drawPolyline(
        QPolygonF{{cx - 3, chevron.top() + 4}, {cx, chevron.top() + 1}, {cx + 3, chevron.top() + 4}});
    p.drawPolyline(QPolygonF{
        {cx - 3, chevron.bottom() - 4}, {cx, chevron.bottom() - 1}, {cx + 3, chevron.bottom() - 4}});

    p.setFont(font());
    p.setPen(ink);
    const QRectF textArea = content.adjusted(0, 0, -(chevronWidth + 6 + 4), 0);
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(label(), Qt::ElideRight, int(textArea.width())));
}

} // namespace quorvane
