#include "ui/screens/settings/DatabasePanel.h"

#include "core/AppPaths.h"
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

DatabasePanel::DatabasePanel(Opener opener, QWidget* parent)
    : RackPanel(QStringLiteral("Database"), Rack::current().textDim, true, 10, parent)
{
    setObjectName(QStringLiteral("databasePanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const QString path = AppPaths::databasePath();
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

    auto* show = new QPushButton(QStringLiteral("Show in File Manager"), content);
    show->setObjectName(QStringLiteral("showDatabase"));
    RackButtonStyle::apply(show, skin.amber, false);
    auto* row = new QHBoxLayout;
    row->addWidget(show);
    row->addStretch(1);
    column->addLayout(row);
    setContent(content);

    if (!opener)
        opener = showInFileManager;
    connect(show, &QPushButton::clicked, this, [opener, path] { opener(path); });
}

} // namespace quorvane
