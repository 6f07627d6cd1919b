/*
 * Offers one key to install the demo station or one to remove it, depending on whether it is
 * installed, with a text and a status line to match. The clicks call the demo station, removal
 * only by way of a confirmation, and don't touch the widgets themselves. The station's changed
 * signal brings follow(), which works out the texts, the visible key and the enabled state anew.
 * The constructor ends with follow(), once all four widgets exist. The station is held by
 * reference and must outlive the panel.
 */
#include "ui/screens/settings/DemoSettingsPanel.h"

#include "starter/DemoStation.h"
#include "ui/toolkit/ConfirmSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Makes the dim, wrapping label used for both the text and the status. The colour goes into the
// WindowText role, which a QLabel draws its text with.
QLabel* caption(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(RackFonts::system(11, QFont::Normal));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Rack::current().textDim);
    label->setPalette(colours);
    return label;
}

} // namespace

DemoSettingsPanel::DemoSettingsPanel(DemoStation& demo, QWidget* parent)
    : RackPanel(QStringLiteral("Demo Station"), Rack::current().green, true, 10, parent), m_demo(demo)
{
    setObjectName(QStringLiteral("DemoSettingsPanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_text = caption(content);
    column->addWidget(m_text);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_install = new QPushButton(QStringLiteral("Install Demo Station"), content);
    m_install->setObjectName(QStringLiteral("installDemo"));
    RackButtonStyle::apply(m_install, skin.green, false);
    m_remove = new QPushButton(QStringLiteral("Remove Demo Station…"), content);
    m_remove->setObjectName(QStringLiteral("removeDemo"));
    RackButtonStyle::apply(m_remove, skin.red, false);
    m_status = caption(content);
    m_status->setObjectName(QStringLiteral("demoStatus"));
    row->addWidget(m_install);
    row->addWidget(m_remove);
    // The stretch factor gives a long status the width the keys leave over, where it can wrap.
    row->addWidget(m_status, 1);
    // The key keeps its own width while no status shows.
    row->addStretch();
    column->addLayout(row);
    setContent(content);

    connect(m_install, &QPushButton::clicked, this, [this] { m_demo.install(false); });
    connect(m_remove, &QPushButton::clicked, this, &DemoSettingsPanel::confirmRemove);
    connect(&m_demo, &DemoStation::changed, this, &DemoSettingsPanel::follow);
    follow();
}

void DemoSettingsPanel::follow()
{
    const bool installed = m_demo.isInstalled();
    m_text->setText(
        installed
            ? QStringLiteral("The demo station is installed: 6 original songs, jingles, sweepers, 3 station "
                             "IDs, the “Demo Hour” clock and carts. All of it is made for this app and free "
                             "to use. Remove it when your own music is in — your own music, clocks and "
                             "carts stay as they are.")
            : QStringLiteral("Install a ready-to-play demo station to hear how everything works. It only "
                             "adds its own “Demo Station” category, the “Demo Hour” clock (on hours that "
                             "have no clock yet) and carts on empty pads."));
    // The two visibilities are opposites, so one key shows at a time and the status sits right
    // beside it.
    m_install->setVisible(!installed);
    m_remove->setVisible(installed);
    // An import of the library still running would file rows for what the demo adds or
    // removes; the keys wait for it, and say so.
    const bool importing = m_demo.importing();
    // Installing also needs the demo's audio to be there; removing doesn't, so an installed demo
    // can be taken out without it.
    m_install->setEnabled(!m_demo.busy() && !importing && m_demo.hasDemoAudio());
    m_remove->setEnabled(!m_demo.busy() && !importing);
    // The demo's own work has the first say: while it is busy its status shows, even with an
    // import running. The wait line appears only when the import alone holds the keys back. With
    // neither going on, the demo's last status shows, or the line hides if that is empty.
    const QString status = importing && !m_demo.busy()
                               ? QStringLiteral("Wait for the library import to finish.")
                               : m_demo.status();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

// The click itself removes nothing; the removal sits in the action handed to the confirmation. Its
// result reaches the panel through follow(), like that of an installation.
void DemoSettingsPanel::confirmRemove()
{
    confirmDestructive(
        this, QStringLiteral("Remove the demo station?"),
        QStringLiteral("Removes the demo songs, jingles, station IDs, the Demo Hour clock and its carts. "
                       "Your own music, clocks and carts aren't touched."),
        QStringLiteral("Remove Demo Station"), [this] { m_demo.remove(false); });
}

} // namespace quorvane
