/*
 * Ties one key and one pull-down menu to a shared VoiceMonitor. Clicks and menu picks only send
 * requests to the monitor. What the widgets show is read back from it in refresh(), which runs
 * once at construction and again on changed(). The monitor is held by reference, so it has to
 * outlive the widget.
 */
#include "ui/screens/studio/MonitorButton.h"

#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace quorvane {

QString MonitorButton::outputName(const std::vector<VoiceMonitor::OutputDevice>& outputs,
                                  std::optional<uint32_t> id)
{
    // An id that is set but missing from the list falls through to the same text as no id, so a
    // device that was unplugged reads as the default output. An empty list gives that text as
    // well.
    if (id)
        for (const auto& device : outputs)
            if (device.id == *id)
                return QStringLiteral("\u2192 ") + QString::fromStdString(device.name);
    return QStringLiteral("\u2192 Default output");
}

MonitorButton::MonitorButton(VoiceMonitor& monitor, QWidget* parent) : QWidget(parent), m_monitor(monitor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_key = new QPushButton;
    m_key->setObjectName(QStringLiteral("monitorKey"));
    m_key->setToolTip(QStringLiteral(
        "Hear yourself with the voice sound in your headphones. Off = silence. Never goes on air."));
    RackButtonStyle::apply(m_key, Rack::current().cyan, false)->setGlyph(RackGlyph::Kind::headphones);
    // The handler leaves the key's text and tint alone; refresh() sets both from isOn(), so the
    // key shows the monitor's real state and not the click.
    connect(m_key, &QPushButton::clicked, this, [this] {
        if (m_monitor.isOn())
            m_monitor.stop(QString());
        else
            m_monitor.start();
    });
    row->addWidget(m_key);

    m_output = new QToolButton;
    m_output->setObjectName(QStringLiteral("outputButton"));
    m_output->setAutoRaise(true);
    m_output->setPopupMode(QToolButton::InstantPopup);
    m_output->setFont(RackFonts::label(11, QFont::DemiBold));
    m_output->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_output->setToolTip(
        QStringLiteral("Where the monitor plays. Pick headphones on a different output than the "
                       "station so it never ends up on air."));
    m_menu = new QMenu(m_output);
    m_menu->setObjectName(QStringLiteral("outputMenu"));
    m_output->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &MonitorButton::rebuildMenu);
    row->addWidget(m_output);

    connect(&m_monitor, &VoiceMonitor::changed, this, &MonitorButton::refresh);
    refresh();
}

void MonitorButton::rebuildMenu()
{
    // clear() deletes the actions of the previous opening; without it every opening would append
    // another full list.
    m_menu->clear();
    m_menu->addAction(QStringLiteral("System default output"), this,
                      [this] { m_monitor.setOutputID(std::nullopt); });
    m_menu->addSeparator();
    // The id is copied into the handler because `device` refers to a list element that may be gone
    // by the time the operator picks an entry.
    for (const auto& device : m_monitor.outputs())
        m_menu->addAction(StudioLabels::literal(QString::fromStdString(device.name)), this,
                          [this, id = device.id] { m_monitor.setOutputID(id); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Refresh list"), this, [this] { m_monitor.refreshOutputs(); });
}

void MonitorButton::refresh()
{
    const bool on = m_monitor.isOn();
    m_key->setText(on ? QStringLiteral("Monitor ON") : QStringLiteral("Monitor"));
    // The key's one look is re-tinted: lit while the monitor runs.
    RackButtonStyle::apply(m_key, Rack::current().cyan, on);
    // The label looks the id up in the current device list each time, so both a new choice and a
    // changed list can alter it.
    m_output->setText(StudioLabels::literal(outputName(m_monitor.outputs(), m_monitor.outputID())));
}

} // namespace quorvane
