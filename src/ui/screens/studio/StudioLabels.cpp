/*
 * Builds the small widgets the studio panels are put together from; adding one to a widget's
 * layout gives it its owner.
 */
#include "ui/screens/studio/StudioLabels.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <QLabel>

namespace quorvane::StudioLabels {

QLabel* text(const QString& s, const QFont& font, const QColor& ink)
{
    auto* label = new QLabel(s);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setInk(label, ink);
    return label;
}

void setInk(QLabel* label, const QColor& ink)
{
    // Changes a copy of the label's own palette, so its other colour roles stay as they were.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ink);
    label->setPalette(p);
}

QWidget* hairline(bool horizontal)
{
    auto* line = new QWidget;
    if (horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedSize(1, 18);
    // A bare child QWidget paints no background by itself; without this the line would take its
    // space unseen.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Rack::current().hairline);
    line->setPalette(p);
    return line;
}

QString literal(QString text)
{
    // "R&B" becomes "R&&B", which Qt's menus and buttons show as "R&B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QHBoxLayout* row(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton* key(const QString& text, const QColor& accent, bool prominent)
{
    auto* button = new QPushButton(text);
    RackButtonStyle::apply(button, accent, prominent);
    return button;
}

} // namespace quorvane::StudioLabels
