/*
 * Shrinks a button's label font to the width it is given. The full font and the scale limit are
 * stored as properties on the button, so each fit starts from the full size and the label grows
 * back when room returns.
 */
#include "ui/toolkit/ToggleTextFit.h"

#include <QAbstractButton>
#include <QEvent>

#include <algorithm>

namespace quorvane {

namespace {

constexpr const char* kFullFont = "toggleFullFont";
constexpr const char* kSmallest = "toggleSmallestScale";

/// Fits the switch's label again on each resize.
class Refit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            refitToggleText(static_cast<QAbstractButton*>(watched));
        return false;
    }
};

} // namespace

// Call it once per switch: a second call would record an already shrunk font as the full one.
void fitToggleText(QAbstractButton* toggle, double smallest)
{
    toggle->setProperty(kFullFont, toggle->font());
    toggle->setProperty(kSmallest, smallest);
    // Ignored lets the layout go narrower than the label's size hint.
    toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    toggle->installEventFilter(new Refit(toggle));
    refitToggleText(toggle);
}

void refitToggleText(QAbstractButton* toggle)
{
    const QFont full = toggle->property(kFullFont).value<QFont>();
    toggle->setFont(full);
    // The switch's own size beyond its text is its box and the gap.
    const int text = toggle->fontMetrics().horizontalAdvance(toggle->text());
    // With a hint of 120, text of 100 and a width of 90, room is 70 and the scale 0.7.
    const int room = toggle->width() - (toggle->sizeHint().width() - text);
    if (text <= 0 || text <= room)
        return;
    QFont smaller = full;
    smaller.setPointSizeF(full.pointSizeF() *
                          std::max(toggle->property(kSmallest).toDouble(), double(room) / text));
    toggle->setFont(smaller);
}

} // namespace quorvane
