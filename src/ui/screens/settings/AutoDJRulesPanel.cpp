#include "ui/screens/settings/AutoDJRulesPanel.h"

#include "core/StationDefaults.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvane {

namespace {

/// A stepper that offers only its steps (the digits cannot be typed), its label made from
/// the value around the value itself, so the number shows once; it writes the integer setting
/// at every step.
QWidget* stepper(const Setting<int>& setting, int low, int high, int step, const QString& before,
                 const QString& after, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spin = new QSpinBox(row);
    spin->setObjectName(setting.key());
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setPrefix(before);
    spin->setSuffix(after);
    // Its words without the number, which assistive technology reads as the value.
    spin->setAccessibleName((before + QStringLiteral("\u2026") + after).simplified());
    // Only the steps: a typed value could fall between them.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    spin->setValue(setting.read());
    QObject::connect(spin, &QSpinBox::valueChanged, row, [setting](int value) { setting.write(value); });
    layout->addWidget(spin);
    layout->addStretch(1);
    return row;
}

} // namespace

AutoDJRulesPanel::AutoDJRulesPanel(QWidget* parent)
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
    auto* orderRow = new QHBoxLayout(order);
    orderRow->setContentsMargins(0, 0, 0, 0);
    auto* orderLabel = new QLabel(QStringLiteral("Choosing a track"), order);
    setTextColor(orderLabel, skin.textPrimary);
    auto* picker = new QComboBox(order);
    picker->setObjectName(QStringLiteral("selectionOrder"));
    picker->addItem(QStringLiteral("Rotate — play through the folder in turn"), QStringLiteral("rotate"));
    picker->addItem(QStringLiteral("Random — pick freely each time"), QStringLiteral("random"));
    // Anything but "random" plays in rotation.
    picker->setCurrentIndex(settings::selectionOrder.read() == QLatin1String("random") ? 1 : 0);
    connect(picker, &QComboBox::currentIndexChanged, this,
            [picker](int) { settings::selectionOrder.write(picker->currentData().toString()); });
    orderRow->addWidget(orderLabel);
    orderRow->addWidget(picker);
    orderRow->addStretch(1);
    column->addWidget(order);
    column->addWidget(settingsCaption(
        QStringLiteral(
            "Rotate plays a folder in turn — the track that has gone longest without playing is always "
            "next, so a station ID fired three times an hour never repeats back to back. Random picks "
            "freely instead."),
        content));
    column->addWidget(settingsDivider(content));
    column->addWidget(stepper(settings::queueDepth, 2, 30, 1, QStringLiteral("Keep "),
                              QStringLiteral(" tracks queued"), content));
    column->addWidget(settingsDivider(content));
    auto* heading = new QLabel(QStringLiteral("SEPARATION"), content);
    heading->setFont(RackFonts::label(9.5, QFont::Black));
    setTextColor(heading, skin.textDim);
    column->addWidget(heading);
    column->addWidget(stepper(settings::repeatSeparationMinutes, 0, 2400, 10,
                              QStringLiteral("Same track: not within "), QStringLiteral(" min"), content));
    column->addWidget(stepper(settings::artistSeparationMinutes, 0, 2400, 5,
                              QStringLiteral("Same artist: not within "), QStringLiteral(" min"), content));
    column->addWidget(stepper(settings::albumSeparationMinutes, 0, 2400, 5,
                              QStringLiteral("Same album: not within "), QStringLiteral(" min"), content));
    column->addWidget(settingsCaption(
        QStringLiteral(
            "2400 min = 40 hours. 0 turns a rule off. Artist/album separation needs those tags filled in on "
            "your tracks (Library table, or embedded in the file's metadata)."),
        content));
    setContent(content);
}

} // namespace quorvane
