/*
 * Shows the database path in a screen-like frame, a key that hands this path to the opener, and a
 * red line for the storage's current problem. The problem line follows the storage's
 * problemChanged signal, while the path is read once when the panel is built. The storage status
 * is held by reference and must outlive the panel.
 */
#include "ui/screens/settings/DatabasePanel.h"

#include "core/StorageStatus.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/FileManager.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

DatabasePanel::DatabasePanel(const StorageStatus& storage, Opener opener, QWidget* parent)
    : RackPanel(QStringLiteral("Database"), Rack::current().textDim, true, 10, parent), m_storage(storage)
{
    setObjectName(QStringLiteral("databasePanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The label and the click below both use this one copy, so the key opens the path the operator
    // reads.
    const QString path = storage.path();
    auto* screen = new RackScreen(skin.amber, content);
    auto* text = new QLabel(path);
    text->setObjectName(QStringLiteral("databasePath"));
    text->setFont(RackFonts::label(11, QFont::DemiBold));
    text->setWordWrap(true);
    // The operator may copy the path.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextColor(text, skin.textDim);
    screen->setContent(text);
    column->addWidget(screen);

    m_problem = new QLabel(content);
    m_problem->setObjectName(QStringLiteral("databaseProblem"));
    m_problem->setFont(RackFonts::label(10, QFont::DemiBold));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextColor(m_problem, skin.red);
    column->addWidget(m_problem);

    auto* show = new QPushButton(QStringLiteral("Show in File Manager"), content);
    show->setObjectName(QStringLiteral("showDatabase"));
    RackButtonStyle::apply(show, skin.amber, false);
    auto* row = new QHBoxLayout;
    row->addWidget(show);
    row->addStretch(1);
    column->addLayout(row);
    setContent(content);

    // Calling an empty std::function throws, so the default must be in place before the click's
    // lambda copies the opener.
    if (!opener)
        opener = showInFileManager;
    connect(show, &QPushButton::clicked, this, [opener, path] { opener(path); });
    connect(&storage, &StorageStatus::problemChanged, this, &DatabasePanel::showProblem);
    // A problem that arose before the panel was built sends it no signal, so it is fetched here.
    showProblem();
}

void DatabasePanel::showProblem()
{
    m_problem->setText(m_storage.problem());
    // An empty text means no problem; the hidden label then takes no room in the column.
    m_problem->setVisible(!m_problem->text().isEmpty());
}

} // namespace quorvane
