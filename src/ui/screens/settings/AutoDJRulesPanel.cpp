/*
 * Lays out the controls for the Auto DJ's track order, queue length and separation times, each
 * wired straight to the AutoDJ object. Values are read from it once, while the panel is built, and
 * each handler is connected after its control has its starting value, so opening the panel writes
 * nothing back. The row with the order picker also watches its own width and switches between side
 * by side and stacked.
 */
#include "ui/screens/settings/AutoDJRulesPanel.h"

#include "scheduling/AutoDJ.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QComboBox>
#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

/// A stepper that offers only its steps (the digits cannot be typed), its label made from
/// the value around the value itself, so the number shows once; it sets the rule at every
/// step.
QWidget* stepper(AutoDJ& dj, AutoDJ::Rule rule, int low, int high, int step, const QString& before,
                 const QString& after, QWidget* parent)
{
    // The spin box belongs to `row`, and so does the connection below, which ends with it. `dj` is
    // captured by reference and must outlive the row.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spin = new QSpinBox(row);
    spin->setObjectName(AutoDJ::ruleKey(rule));
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setPrefix(before);
    spin->setSuffix(after);
    // Its words without the number, which assistive technology reads as the value.
    spin->setAccessibleName((before + QStringLiteral("\u2026") + after).simplified());
    // Only the steps: a typed value could fall between them.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    // Set before the connection is made, so showing the rule does not set it. A rule outside low
    // to high is shown at the nearer limit, while the rule itself stays as it is until the first
    // step: a queue depth of 1 would show as 2.
    spin->setValue(dj.rule(rule));
    QObject::connect(spin, &QSpinBox::valueChanged, row, [&dj, rule](int value) { dj.setRule(rule, value); });
    layout->addWidget(spin);
    layout->addStretch(1);
    return row;
}

} // namespace

// Chooses the direction of the order row whenever that row is resized. The width needed is one
// spacing plus the preferred widths of label and picker; the stretch has no widget and is passed
// over. With 110 + 250 and a spacing of 6, the row stands side by side from 366 px and stacks at
// 365.
bool AutoDJRulesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_order && event->type() == QEvent::Resize) {
        auto* row = static_cast<QBoxLayout*>(m_order->layout());
        int sideBySide = row->spacing();
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* w = row->itemAt(i)->widget())
                sideBySide += w->sizeHint().width();
        row->setDirection(m_order->width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The resize is passed on, not swallowed, so the row still gets it and lays itself out.
    return RackPanel::eventFilter(watched, event);
}

AutoDJRulesPanel::AutoDJRulesPanel(AutoDJ& dj, QWidget* parent)
    : RackPanel(QStringLiteral("Auto DJ — Rotation & Separation Rules"), Rack::current().green, true, 10,
                parent)
{
    setObjectName(QStringLiteral("autoDJPanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* order = new QWidget(content);
    // eventFilter() compares against this pointer and casts the row's layout to QBoxLayout, so
    // both are in place before the filter is installed.
    m_order = order;
    auto* orderRow = new QBoxLayout(QBoxLayout::LeftToRight, order);
    orderRow->setContentsMargins(0, 0, 0, 0);
    auto* orderLabel = new QLabel(QStringLiteral("Choosing a track"), order);
    setTextColor(orderLabel, skin.textPrimary);
    auto* picker = new QComboBox(order);
    picker->setObjectName(QStringLiteral("selectionOrder"));
    // Rotate has to stay the first entry and random the second, because the starting index below
    // is chosen by position. The handler goes by the entry's data instead.
    picker->addItem(QStringLiteral("Rotate — play through the folder in turn"), QStringLiteral("rotate"));
    picker->addItem(QStringLiteral("Random — pick freely each time"), QStringLiteral("random"));
    // Anything but "random" plays in rotation.
    picker->setCurrentIndex(dj.selectionOrder() == SelectionOrder::random ? 1 : 0);
    connect(picker, &QComboBox::currentIndexChanged, this, [&dj, picker](int) {
        dj.setSelectionOrder(picker->currentData().toString() == QLatin1String("random")
                                 ? SelectionOrder::random
                                 : SelectionOrder::rotate);
    });
    orderRow->addWidget(orderLabel);
    orderRow->addWidget(picker);
    orderRow->addStretch(1);
    // In a column too narrow for both side by side the picker goes under its label, rather
    // than push the column wider than the screen gives it.
    order->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the size hint ignored, this minimum is what the row demands: the wider of the two,
    // enough for the stacked form. It does not depend on the direction, so switching cannot change
    // the width and set off another switch.
    order->setMinimumWidth(std::max(orderLabel->sizeHint().width(), picker->sizeHint().width()));
    order->installEventFilter(this);
    column->addWidget(order);
    column->addWidget(settingsCaption(
        QStringLiteral(
            "Rotate plays a folder in turn — the track that has gone longest without playing is always "
            "next, so a station ID fired three times an hour never repeats back to back. Random picks "
            "freely instead."),
        content));
    column->addWidget(settingsDivider(content));
    column->addWidget(stepper(dj, AutoDJ::Rule::queueDepth, 2, 30, 1, QStringLiteral("Keep "),
                              QStringLiteral(" tracks queued"), content));
    column->addWidget(settingsDivider(content));
    auto* heading = new QLabel(QStringLiteral("SEPARATION"), content);
    heading->setFont(RackFonts::label(9.5, QFont::Black));
    setTextColor(heading, skin.textDim);
    column->addWidget(heading);
    // The three separation rules share the range 0 to 2400 minutes, but one step is 10 here and 5
    // for artist and album.
    column->addWidget(stepper(dj, AutoDJ::Rule::repeatSeparationMinutes, 0, 2400, 10,
                              QStringLiteral("Same track: not within "), QStringLiteral(" min"), content));
    column->addWidget(stepper(dj, AutoDJ::Rule::artistSeparationMinutes, 0, 2400, 5,
                              QStringLiteral("Same artist: not within "), QStringLiteral(" min"), content));
    column->addWidget(stepper(dj, AutoDJ::Rule::albumSeparationMinutes, 0, 2400, 5,
                              QStringLiteral("Same album: not within "), QStringLiteral(" min"), content));
    column->addWidget(settingsCaption(
        QStringLiteral(
            "2400 min = 40 hours. 0 turns a rule off. Artist/album separation needs those tags filled in on "
            "your tracks (Library table, or embedded in the file's metadata)."),
        content));
    setContent(content);
}

} // namespace quorvane
