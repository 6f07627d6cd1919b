/*
 * Keeps one count of whole seconds and shows it in two or three boxes. A committed box goes
 * through commit(), which parses the text, lets entered() replace that unit in the count, emits
 * the result and rewrites the boxes. setSeconds() stores and shows without a signal, so a listener
 * may call it without starting a loop.
 */
#include "ui/toolkit/TimeOfDayField.h"

#include "ui/toolkit/CommitLineEdit.h"
#include "ui/toolkit/WholeNumber.h"
#include "ui/toolkit/Rack.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace quorvane {

namespace {

QLabel* colon(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral(":"), parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Rack::current().textDim);
    label->setPalette(p);
    return label;
}

} // namespace

TimeOfDayField::TimeOfDayField(bool showHours, QWidget* parent) : QWidget(parent), m_showHours(showHours)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    if (showHours) {
        m_hours = new CommitLineEdit(42, this);
        row->addWidget(m_hours);
        row->addWidget(colon(this));
        connect(m_hours, &CommitLineEdit::committed, this, [this] { commit(Box::hours); });
    }
    m_minutes = new CommitLineEdit(42, this);
    row->addWidget(m_minutes);
    row->addWidget(colon(this));
    m_secondsBox = new CommitLineEdit(42, this);
    row->addWidget(m_secondsBox);
    connect(m_minutes, &CommitLineEdit::committed, this, [this] { commit(Box::minutes); });
    connect(m_secondsBox, &CommitLineEdit::committed, this, [this] { commit(Box::seconds); });
    // Fills the boxes rather than making the widget visible; it comes last because it uses the
    // minutes and seconds boxes unchecked.
    show();
}

// Null for Box::hours in a field built without hours.
CommitLineEdit* TimeOfDayField::box(Box which) const
{
    switch (which) {
    case Box::hours:
        return m_hours;
    case Box::minutes:
        return m_minutes;
    case Box::seconds:
        break;
    }
    return m_secondsBox;
}

void TimeOfDayField::setSeconds(int seconds)
{
    m_seconds = seconds;
    show();
}

// With hours shown, 10 minutes entered into 3725 (1:02:05) gives 3600 + 600 + 5 = 4205; without
// them the hour part is dropped, giving 605. Clamping in 64 bits before the cast makes a huge
// number end at the unit's limit instead of wrapping.
int TimeOfDayField::entered(int s, Box box, qint64 v, bool showHours)
{
    switch (box) {
    case Box::hours:
        return int(std::clamp<qint64>(v, 0, 23)) * 3600 + s % 3600;
    case Box::minutes:
        return (showHours ? (s / 3600) * 3600 : 0) + int(std::clamp<qint64>(v, 0, 59)) * 60 + s % 60;
    case Box::seconds:
        break;
    }
    return (s / 60) * 60 + int(std::clamp<qint64>(v, 0, 59));
}

void TimeOfDayField::commit(Box which)
{
    if (const std::optional<qint64> value = parseWholeNumber(box(which)->text())) {
        m_seconds = entered(m_seconds, which, *value, m_showHours);
        // Emitted before the boxes are rewritten, so a directly connected slot that calls
        // setSeconds() has its value shown.
        Q_EMIT secondsEdited(m_seconds);
    }
    // Accepted or not, the committed box shows the stored value again.
    box(which)->setText(boxText(which));
    show();
}

QString TimeOfDayField::boxText(Box which) const
{
    switch (which) {
    case Box::hours:
        return wholeNumberText(m_seconds / 3600);
    case Box::minutes:
        return wholeNumberText(m_seconds / 60 - (m_seconds / 3600) * 60);
    case Box::seconds:
        break;
    }
    return wholeNumberText(m_seconds % 60);
}

void TimeOfDayField::show()
{
    if (m_hours)
        m_hours->showValue(boxText(Box::hours));
    m_minutes->showValue(boxText(Box::minutes));
    m_secondsBox->showValue(boxText(Box::seconds));
}

} // namespace quorvane
