/*
 * Starts a re-analysis of the whole library on a click and mirrors the importer's progress. The
 * importer's status text is the one source of state: follow() derives the button, the busy bar and
 * the status line from it, and the panel keeps no running flag of its own. Work started elsewhere
 * in the importer therefore shows here as well.
 */
#include "ui/screens/settings/SilencePanel.h"

#include "library/LibraryStore.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

SilencePanel::SilencePanel(LibraryStore& library, QWidget* parent)
    : RackPanel(QStringLiteral("Silence Detection"), Rack::current().amber, true, 10, parent),
      m_library(library)
{
    setObjectName(QStringLiteral("silencePanel"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsCaption(
        QStringLiteral(
            "Silence below the SILENCE level (On Air ▸ Mixer · Playout) is trimmed from the start and end of "
            "tracks, so crossfades start on the last audible sound. New imports use it automatically; "
            "re-scan to apply a new level to the whole library."),
        content));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_rescan = new QPushButton(QStringLiteral("Re-scan All Tracks"), content);
    m_rescan->setObjectName(QStringLiteral("rescan"));
    RackButtonStyle::apply(m_rescan, Rack::current().cyan, false);
    m_busy = new QProgressBar(content);
    m_busy->setRange(0, 0); // turns while the library works, without a share of its own
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(40, 6);
    m_status = settingsCaption(QString(), content);
    // settingsCaption() turns wrapping on; it goes off again here so that the status stays on one
    // line beside the button.
    m_status->setWordWrap(false);
    m_status->setObjectName(QStringLiteral("rescanStatus"));
    row->addWidget(m_rescan);
    row->addWidget(m_busy);
    row->addWidget(m_status, 1);
    column->addLayout(row);
    column->addStretch(1);
    setContent(content);

    // The click changes nothing in the panel itself; the button is disabled once the importer
    // reports a status and follow() runs.
    connect(m_rescan, &QPushButton::clicked, this, [this] { m_library.importer().reanalyzeAll(); });
    connect(&m_library.importer(), &LibraryImporter::importStatusChanged, this, &SilencePanel::follow);
    // The signal tells only of later changes, so this call picks up work that was already running
    // when the panel was built.
    follow();
}

// An empty status means idle: the button is enabled, and the bar and text are hidden. Any other
// text reverses all three.
void SilencePanel::follow()
{
    const QString status = m_library.importer().importStatus();
    // One pass at a time: the key waits while the library reports any work.
    m_rescan->setEnabled(status.isEmpty());
    m_busy->setVisible(!status.isEmpty());
    m_status->setVisible(!status.isEmpty());
    m_status->setText(status);
}

} // namespace quorvane
