/*
 * Edits one offset into the hour, held as a single count of seconds and shown in a minutes box and
 * a seconds box. A committed box goes through commit(), which replaces just that box's part of the
 * total, emits the result and writes the stored value back. Values set from outside go through
 * setSeconds(), which emits nothing.
 */
#include "ui/screens/scheduling/MinSecField.h"

#include "ui/screens/scheduling/CommitLineEdit.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace quorvane {

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Rack::current().textDim);
    label->setPalette(p);
    QFont f = label->font();
    f.setPointSizeF(10);
    label->setFont(f);
    return label;
}

// The upper limit is 3600 itself, not 3599, so a total of one full hour is kept and shows as 60
// min 0 sec.
int clampTotal(qint64 total)
{
    return int(std::clamp<qint64>(total, 0, 3600));
}

} // namespace

MinSecField::MinSecField(QWidget* parent)
    : QWidget(parent), m_minutes(new CommitLineEdit(42, this)), m_secondsBox(new CommitLineEdit(42, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(caption(QStringLiteral("at"), this));
    row->addWidget(m_minutes);
    row->addWidget(caption(QStringLiteral("min"), this));
    row->addWidget(m_secondsBox);
    row->addWidget(caption(QStringLiteral("sec past the hour"), this));
    connect(m_minutes, &CommitLineEdit::committed, this,
            [this] { commit(m_minutes, &MinSecField::withMinutes); });
    connect(m_secondsBox, &CommitLineEdit::committed, this,
            [this] { commit(m_secondsBox, &MinSecField::withSeconds); });
    show();
}

void MinSecField::setSeconds(int seconds)
{
    m_seconds = seconds;
    show();
}

// Keeps the seconds part: 754 is 12 min 34 sec, and entering 5 gives 5 * 60 + 34 = 334. Entries
// above 59 count as 59.
int MinSecField::withMinutes(int seconds, qint64 value)
{
    return clampTotal(std::clamp<qint64>(value, 0, 59) * 60 + seconds % 60);
}

// Keeps the minutes part. From 3600, entering 30 makes 3630, which clampTotal() brings back to
// 3600.
int MinSecField::withSeconds(int seconds, qint64 value)
{
    return clampTotal(qint64(seconds / 60) * 60 + std::clamp<qint64>(value, 0, 59));
}

void MinSecField::commit(CommitLineEdit* box, int (*apply)(int, qint64))
{
    if (const std::optional<qint64> value = SchedulingRules::parseWholeNumber(box->text())) {
        m_seconds = apply(m_seconds, *value);
        Q_EMIT secondsEdited(m_seconds);
    }
    // Accepted or not, the box shows the stored value again.
    box->setText(SchedulingRules::wholeNumberText(box == m_minutes ? m_seconds / 60 : m_seconds % 60));
}

// Hides QWidget::show() for this class: it fills the two boxes and does not change the widget's
// visibility.
void MinSecField::show()
{
    m_minutes->showValue(SchedulingRules::wholeNumberText(m_seconds / 60));
    m_secondsBox->showValue(SchedulingRules::wholeNumberText(m_seconds % 60));
}

} // namespace quorvane
