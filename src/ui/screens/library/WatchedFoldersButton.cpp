/*
 * Shows how many folders are watched and offers a menu to rescan them, set the scan interval or
 * stop watching one. The menu stays empty until it is about to open; rebuildMenu then fills it
 * from the store, so it shows the state of that moment. The label instead follows foldersChanged.
 * Choices go straight to the watched-folder store, and the button keeps no copy of its settings.
 */
#include "ui/screens/library/WatchedFoldersButton.h"

#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlyph.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

namespace quorvane {

namespace {

// Trailing slashes go first, as fileName is empty for a path that ends in one: "/music/jazz/"
// gives "jazz". The root "/" keeps its slash and is returned as it is.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString name = QFileInfo(trimmed).fileName();
    return name.isEmpty() ? trimmed : name;
}

/// Menu texts are plain: an "&" stays an ampersand instead of marking a shortcut.
QString plain(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

WatchedFoldersButton::WatchedFoldersButton(LibraryStore& library, WatchedFolderStore& watched,
                                           QWidget* parent)
    : QToolButton(parent), m_library(library), m_watched(watched)
{
    setObjectName("watchedFoldersMenu");
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(QIcon(RackGlyph::pixmap(RackGlyph::Kind::cycle, Rack::current().cyan, 14)));
    setIconSize(QSize(14, 14));
    setToolTip("Folders the app re-scans for new music, and how often.");
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, Rack::current().cyan);
    setPalette(p);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &WatchedFoldersButton::rebuildMenu);
    connect(&m_watched, &WatchedFolderStore::foldersChanged, this, &WatchedFoldersButton::updateLabel);
    updateLabel();
}

// Pairs a menu text with its minutes, where 0 turns automatic scans off. The list is built once,
// so the returned reference stays valid.
const std::vector<std::pair<QString, int>>& WatchedFoldersButton::scanChoices()
{
    static const std::vector<std::pair<QString, int>> choices = {
        {QStringLiteral("Off \u2014 manual only"), 0},
        {QStringLiteral("Every 5 minutes"), 5},
        {QStringLiteral("Every 10 minutes"), 10},
        {QStringLiteral("Every 30 minutes"), 30},
        {QStringLiteral("Every hour"), 60},
    };
    return choices;
}

void WatchedFoldersButton::updateLabel()
{
    const size_t count = m_watched.folders().size();
    setText(count == 0 ? QStringLiteral("Watching") : QStringLiteral("Watching %1").arg(count));
}

void WatchedFoldersButton::rebuildMenu()
{
    QMenu* m = menu();
    // The same menu serves every opening, so the former entries have to go or they would pile up.
    m->clear();
    QAction* rescan = m->addAction("Rescan Now");
    rescan->setEnabled(!m_watched.folders().empty() && !m_watched.scanning());
    connect(rescan, &QAction::triggered, &m_watched, [this] { m_watched.rescanAll(true); });
    m->addSeparator();

    QMenu* interval = m->addMenu("Scan automatically");
    auto* group = new QActionGroup(interval);
    const int minutes = m_watched.scanMinutes();
    for (const auto& [text, value] : scanChoices()) {
        QAction* choice = interval->addAction(text);
        choice->setCheckable(true);
        // If the store's interval is not among the choices, none is checked.
        choice->setChecked(value == minutes);
        group->addAction(choice);
        // The group is exclusive, so picking one choice also unchecks another. triggered comes
        // only for the one picked, where toggled would come for both. The value is copied by name
        // because a structured binding cannot be captured directly before C++20.
        connect(choice, &QAction::triggered, &m_watched,
                [this, value = value] { m_watched.setScanMinutes(value); });
    }

    if (m_watched.folders().empty())
        return;
    m->addSeparator();
    for (const WatchedFolder& folder : m_watched.folders()) {
        QMenu* sub = m->addMenu(
            plain(lastComponent(folder.path) + QStringLiteral(" \u2014 ") + folder.lastScanText()));
        // A folder that is no longer there is marked.
        if (!QFileInfo::exists(folder.path))
            sub->menuAction()->setIcon(
                QIcon(RackGlyph::pixmap(RackGlyph::Kind::warning, Rack::current().amber, 16)));
        // Disabled entries serve as plain lines of information: the full path, the target category
        // and how sub-folders are treated.
        sub->addAction(plain(folder.path))->setEnabled(false);
        const QString into =
            folder.categoryID ? m_library.path(folder.categoryID) : QStringLiteral("Any category");
        sub->addAction(plain(QStringLiteral("Into: ") + into))->setEnabled(false);
        sub->addAction(folder.mirrorSubfolders ? "Sub-folders become categories"
                                               : "Everything into one category")
            ->setEnabled(false);
        sub->addSeparator();
        QAction* stop = sub->addAction("Stop Watching");
        // Copies the id, since folder refers to an element of the store's list and the click comes
        // long after this loop.
        connect(stop, &QAction::triggered, &m_watched, [this, id = folder.id] { m_watched.remove(id); });
    }
}

} // namespace quorvane
