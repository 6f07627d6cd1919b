/*
 * Builds a widget in three layers: its own painted metal at the back, a column with the title
 * plate and the content in the middle, and a click-through overlay for bevel and screws in front.
 * The radius and the choice of screws are settled once in the constructor from the skin of that
 * moment, and the overlay reads them back from the panel. The size policy follows the environment
 * and is worked out again when the panel gets a new parent or is polished.
 */
#include "ui/toolkit/RackPanel.h"

#include "ui/toolkit/BrushedMetal.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackLabelPlate.h"
#include "ui/toolkit/ScrewHead.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

constexpr qreal kScrewSize = 7;
constexpr qreal kScrewInset = 5;

/// The bevel and the screws lie over the panel's content, so they are painted by a
/// transparent layer on top that lets every click through.
class PanelOverlay : public QWidget {
public:
    // The layer is the panel's child, so the panel owns it and the plain pointer back needs no
    // guarding.
    PanelOverlay(RackPanel* panel) : QWidget(panel), m_panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so a one-pixel pen falls on whole pixels and stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient bevel(r.topLeft(), r.bottomLeft());
        bevel.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.1));
        bevel.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.5));
        painter.setPen(QPen(QBrush(bevel), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r, m_panel->radius(), m_panel->radius());
        if (!m_panel->showsScrews())
            return;
        // Distance from the right or bottom edge to a screw's near corner. In a panel 200 wide the
        // right screws start at 200 - 12 = 188 and end at 195, leaving the same 5 as on the left.
        const qreal far = kScrewInset + kScrewSize;
        for (QPointF corner : {QPointF(kScrewInset, kScrewInset), QPointF(width() - far, kScrewInset),
                               QPointF(kScrewInset, height() - far), QPointF(width() - far, height() - far)})
            ScrewHead::paint(painter, corner, kScrewSize);
    }

private:
    RackPanel* m_panel;
};

} // namespace

RackPanel::RackPanel(const QString& title, const QColor& accent, bool screws, qreal cornerRadius,
                     QWidget* parent)
    : QWidget(parent), m_radius(std::min(Rack::current().radius, cornerRadius)),
      m_screws(screws && Rack::current().screws)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // An empty title makes no plate, and m_plate stays null.
    if (!title.isEmpty()) {
        m_plate = new RackLabelPlate(title, accent, nullptr, this);
        m_plate->setTopRadius(m_radius);
        stack->addWidget(m_plate);
    }
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(14, 14, 14, 14);
    m_body->setSpacing(0);
    stack->addLayout(m_body, 1);
    // Kept out of the layout because it must cover plate and body together; resizeEvent gives it
    // its size.
    m_overlay = new PanelOverlay(this);
    followEnvironment();
}

RackPanel* RackPanel::fillHost(QWidget* host, const QString& title, const QColor& accent)
{
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(4, 4, 4, 4);
    // Made without a parent: adding it to the host's layout below hands it to the host. That
    // change of parent runs followEnvironment again, by which time the fill has been set.
    auto* panel = new RackPanel(title, accent, true, 10);
    RackEnvironment::setPanelFill(panel, true);
    outer->addWidget(panel);
    return panel;
}

void RackPanel::setContent(QWidget* content)
{
    m_body->addWidget(content);
    // A widget newly given to the panel is stacked above its siblings, so the overlay has to be
    // brought back to the front.
    m_overlay->raise();
}

QSize RackPanel::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Before the panel has a width there is nothing to wrap against, so the plain hint stands.
    if (hasHeightForWidth() && width() > 0)
        hint.setHeight(heightForWidth(width()));
    return hint;
}

bool RackPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        followEnvironment();
    return QWidget::event(event);
}

void RackPanel::followEnvironment()
{
    const bool fill = RackEnvironment::panelFill(this);
    // Filling includes spanning the width. The Maximum policy stops the panel growing past its
    // size hint.
    const bool wide = fill || RackEnvironment::panelWide(this);
    setSizePolicy(wide ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                  fill ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void RackPanel::resizeEvent(QResizeEvent*)
{
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void RackPanel::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), m_radius, m_radius);
    // Keeps the square fills below from showing outside the rounded corners.
    painter.setClipPath(shape);
    painter.fillRect(rect(), Qt::black);
    BrushedMetal::paint(painter, rect(), skin.steel1);
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace quorvane
