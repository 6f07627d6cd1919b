/*
 * Collects the operator's import choices and hands them to the library's importer or to the
 * watched folder store. The three buttons follow the same path: ask Pickers for files or folders,
 * stop if none came back, then pass the list on with the current category, the type and, for
 * folders, the mirror switch. The type and the switch are read from their widgets at that moment,
 * and the category is whatever setCategory() last stored.
 */
#include "ui/screens/library/LibraryImportBar.h"

#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"
#include "ui/screens/library/WatchedFoldersButton.h"
#include "ui/toolkit/Pickers.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

namespace quorvane {

LibraryImportBar::LibraryImportBar(LibraryStore& library, WatchedFolderStore& watched, Pickers& pickers,
                                   QWidget* parent)
    : QWidget(parent), m_library(library), m_watched(watched), m_pickers(pickers),
      m_type(new QComboBox(this)), m_mirror(new QCheckBox("Folders \u2192 categories", this)),
      m_watchedMenu(new WatchedFoldersButton(library, watched, this))
{
    const SkinPalette& skin = Rack::current();
    m_type->setObjectName("importType");
    // The label is what the user sees; the raw value goes along as item data. importType() and
    // setImportType() work on that data, so labels can be reworded without affecting them.
    for (TrackType type : kAllTrackTypes)
        m_type->addItem(label(type), rawValue(type));
    // As wide as its longest type and its arrow, no wider: the row must fit the smallest window.
    m_type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_type->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_type->setToolTip("Type tag written on every imported asset: music, theme, program, jingle or bed");
    RackTheme::rackTinted(m_type, skin.amber);

    auto* importTrack = new QPushButton("Import Track\u2026", this);
    importTrack->setObjectName("importTrack");
    RackButtonStyle::apply(importTrack, skin.amber)->setGlyph(RackGlyph::Kind::documentPlus);
    auto* importFolder = new QPushButton("Import Folders\u2026", this);
    importFolder->setObjectName("importFolders");
    importFolder->setToolTip("Pick one or more folders (Ctrl-click for several). With \u201CFolders \u2192 "
                             "categories\u201D on, each folder becomes its own category.");
    RackButtonStyle::apply(importFolder, skin.amber)->setGlyph(RackGlyph::Kind::folderPlus);
    m_mirror->setObjectName("mirrorFolders");
    m_mirror->setChecked(true);
    m_mirror->setToolTip("On: each selected folder becomes a category, sub-folders become subcategories. "
                         "Off: every track lands in the category selected on the left.");
    RackToggleStyle::apply(m_mirror, skin.amber);
    auto* watch = new QPushButton("Watch Folder\u2026", this);
    watch->setObjectName("watchFolder");
    watch->setToolTip(
        "Keep checking this folder for new sub-folders and files, using the settings selected here.");
    RackButtonStyle::apply(watch, skin.cyan)->setGlyph(RackGlyph::Kind::eye);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from the mixed pointer types.
    for (QWidget* w : {static_cast<QWidget*>(m_type), static_cast<QWidget*>(importTrack),
                       static_cast<QWidget*>(importFolder), static_cast<QWidget*>(m_mirror),
                       static_cast<QWidget*>(watch), static_cast<QWidget*>(m_watchedMenu)})
        row->addWidget(w);

    connect(importTrack, &QPushButton::clicked, this, &LibraryImportBar::importTracks);
    connect(importFolder, &QPushButton::clicked, this, &LibraryImportBar::importFolders);
    connect(watch, &QPushButton::clicked, this, &LibraryImportBar::watchFolders);
}

// Falls back to music when the current item's data does not parse as a track type, so callers
// always get a usable type.
TrackType LibraryImportBar::importType() const
{
    return fromRawValue<TrackType>(m_type->currentData().toString()).value_or(TrackType::music);
}

// findData() returns -1 for a type that is not in the list, and that index leaves the box with no
// current item.
void LibraryImportBar::setImportType(TrackType type)
{
    m_type->setCurrentIndex(m_type->findData(rawValue(type)));
}

bool LibraryImportBar::mirrorFolders() const
{
    return m_mirror->isChecked();
}

// An empty list means that there is nothing to import, for instance after a cancelled dialog, so
// the importer is not called.
void LibraryImportBar::importTracks()
{
    const QStringList files = m_pickers.audioFiles(true);
    if (!files.isEmpty())
        m_library.importer().importFiles(files, m_category, importType());
}

void LibraryImportBar::importFolders()
{
    const QStringList folders = m_pickers.folders(Pickers::FolderUse::import);
    if (!folders.isEmpty())
        m_library.importer().importFolders(folders, m_category, mirrorFolders(), importType());
}

void LibraryImportBar::watchFolders()
{
    const QStringList folders = m_pickers.folders(Pickers::FolderUse::watch);
    if (folders.isEmpty())
        return;
    // cleanPath() gives different spellings of a folder the same text: "/music//new/" and
    // "/music/old/../new" both become "/music/new". The folders share the category, mirror setting
    // and type chosen here.
    for (const QString& folder : folders)
        m_watched.add(QDir::cleanPath(folder), m_category, mirrorFolders(), importType());
    // Asked for once after the whole list is added, so picking five folders starts one rescan, not
    // five.
    m_watched.rescanAll(true);
}

} // namespace quorvane
