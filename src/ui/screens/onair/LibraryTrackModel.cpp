#include "ui/screens/onair/LibraryTrackModel.h"

#include "core/Models.h"
#include "library/BackgroundWork.h"
#include "library/LibraryStore.h"
#include "ui/toolkit/OncePerTurn.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <numeric>
#include <string>

namespace quorvane {

namespace {

/// Whether `text` holds `part`, unit for unit. A title is a few dozen units: looking for the
/// first unit and comparing from there beats the general search, whose set-up costs more than
/// such a text takes, 200,000 times per keystroke.
bool holds(const QString& text, const QString& part)
{
    using Units = std::char_traits<char16_t>;
    const qsizetype n = text.size();
    const qsizetype m = part.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    const auto* wanted = reinterpret_cast<const char16_t*>(part.constData());
    const char16_t* last = units + (n - m);
    for (const char16_t* at = units; at <= last; ++at) {
        at = Units::find(at, size_t(last - at) + 1, wanted[0]);
        if (!at)
            return false;
        if (Units::compare(at + 1, wanted + 1, size_t(m - 1)) == 0)
            return true;
    }
    return false;
}

} // namespace

LibraryTrackModel::LibraryTrackModel(LibraryStore& library, QObject* parent)
    : QAbstractListModel(parent), m_library(library), m_reload(new OncePerTurn([this] { reload(); }, this))
{
    // A read of the whole table may change anything: the list is copied again once after it.
    // Until then the rows are copies, so they stay sound; and the changes announced meanwhile
    // are in that read already.
    connect(&library, &LibraryStore::tracksReplaced, m_reload, &OncePerTurn::request);
    connect(&library, &LibraryStore::tracksAdded, this, &LibraryTrackModel::add);
    connect(&library, &LibraryStore::tracksRemoved, this, &LibraryTrackModel::remove);
    connect(&library, &LibraryStore::tracksEdited, this, &LibraryTrackModel::edit);
    // An import that mirrors its folders adds categories as it goes; only the chosen category's
    // own family decides which tracks are shown.
    connect(&library, &LibraryStore::categoriesChanged, this, [this] {
        if (m_category && categoryIDs() != m_categoryIDs)
            m_reload->request();
    });
    reload();
}

void LibraryTrackModel::setCategory(std::optional<int64_t> category)
{
    if (category == m_category)
        return;
    m_category = category;
    reload();
}

void LibraryTrackModel::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    // A text that holds the last one can only match fewer tracks: typing on into the field
    // looks again only at the rows already shown.
    const bool narrowing = !m_search.isEmpty() && search.contains(m_search, Qt::CaseInsensitive);
    m_search = search;
    m_foldedSearch = search.toCaseFolded();
    refilter(narrowing);
}

const Track& LibraryTrackModel::track(int row) const
{
    return m_entries[m_rows[size_t(row)]].track;
}

QSet<int64_t> LibraryTrackModel::categoryIDs() const
{
    return m_category ? m_library.descendantIDs(*m_category) : QSet<int64_t>();
}

bool LibraryTrackModel::inCategory(const Track& track) const
{
    return !m_category || (track.categoryID && m_categoryIDs.contains(*track.categoryID));
}

bool LibraryTrackModel::kept(const Entry& entry) const
{
    if (m_foldedSearch.isEmpty())
        return true;
    // Both sides folded alike: the same matches as comparing without case, without folding
    // every title again on every keystroke.
    if (entry.foldedTitle.isNull())
        return entry.track.title.contains(m_search, Qt::CaseInsensitive) ||
               entry.track.artist.contains(m_search, Qt::CaseInsensitive);
    return holds(entry.foldedTitle, m_foldedSearch) || holds(entry.foldedArtist, m_foldedSearch);
}

size_t LibraryTrackModel::placeOf(const std::vector<uint32_t>& positions, const Track& track) const
{
    return size_t(std::lower_bound(positions.begin(), positions.end(), track,
                                   [this](uint32_t entry, const Track& t) {
                                       return LibraryStore::listsBefore(m_entries[entry].track, t);
                                   }) -
                  positions.begin());
}

size_t LibraryTrackModel::orderOf(const Track& track) const
{
    // A track keeps its title and id while it stays, so its place in the order finds it.
    const size_t at = placeOf(m_order, track);
    return at < m_order.size() && m_entries[m_order[at]].track.id == track.id ? at : m_order.size();
}

void LibraryTrackModel::reload()
{
    m_reload->cancel();
    // While the library reads its tracks on a worker (at the station's start, after a re-scan),
    // the list keeps what it shows rather than hold the window up; the tracks' arrival reloads it.
    if (!m_library.tracksLoaded())
        return;
    m_categoryIDs = categoryIDs();
    // Straight from the library's own list: one copy of each track, not two.
    const std::vector<Track>& tracks = m_library.tracks();
    // Freeing 100,000 entries' texts, and folding as many, each take longer than a tick: workers
    // do both.
    BackgroundWork::run([old = std::move(m_entries)] {});
    m_entries = {};
    // Room for the imports to come, so that one of them does not move every entry.
    if (!m_category)
        m_entries.reserve(tracks.size() + tracks.size() / 4 + 256);
    for (const Track& t : tracks)
        if (inCategory(t))
            m_entries.push_back({t, QString(), QString()});
    ++m_reloads;
    m_textsFolded = false;
    foldInBackground();
    m_order.resize(m_entries.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // The tracks an import has added stay at the list's end until its closing step puts them in
    // their places; the rows that follow are found by their place, so they go there now.
    if (!m_library.tracksInOrder())
        std::sort(m_order.begin(), m_order.end(), [this](uint32_t a, uint32_t b) {
            return LibraryStore::listsBefore(m_entries[a].track, m_entries[b].track);
        });
    refilter();
}

void LibraryTrackModel::foldInBackground()
{
    // The worker gets copies of the texts (they share their data with the entries'); entries
    // added meanwhile fold their own, and those that left take nothing.
    struct Texts {
        std::vector<QString> titles, artists;
    };
    auto texts = std::make_shared<Texts>();
    texts->titles.reserve(m_entries.size());
    texts->artists.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        texts->titles.push_back(e.track.title);
        texts->artists.push_back(e.track.artist);
    }
    const QPointer<LibraryTrackModel> self(this);
    BackgroundWork::run([self, texts, reload = m_reloads] {
        for (QString& t : texts->titles)
            t = t.toCaseFolded();
        for (QString& a : texts->artists)
            a = a.toCaseFolded();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, texts, reload] {
                    if (!self || self->m_reloads != reload)
                        return;
                    for (size_t i = 0; i < texts->titles.size(); ++i) {
                        Entry& e = self->m_entries[i];
                        if (e.track.id == 0)
                            continue;
                        e.foldedTitle = std::move(texts->titles[i]);
                        e.foldedArtist = std::move(texts->artists[i]);
                    }
                    self->m_textsFolded = true;
                },
                Qt::QueuedConnection);
    });
}

void LibraryTrackModel::refilter(bool narrowing)
{
    beginResetModel();
    const auto dropped = [this](uint32_t entry) { return !kept(m_entries[entry]); };
    if (narrowing) {
        std::erase_if(m_rows, dropped);
    } else {
        m_rows = m_order;
        if (!m_foldedSearch.isEmpty())
            std::erase_if(m_rows, dropped);
    }
    endResetModel();
}

void LibraryTrackModel::insertEntry(const Track& track)
{
    const auto entry = uint32_t(m_entries.size());
    m_entries.push_back({track, track.title.toCaseFolded(), track.artist.toCaseFolded()});
    m_order.insert(m_order.begin() + ptrdiff_t(placeOf(m_order, track)), entry);
    if (!kept(m_entries.back()))
        return;
    const int row = int(placeOf(m_rows, track));
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, entry);
    endInsertRows();
}

void LibraryTrackModel::add(const QSet<int64_t>& ids)
{
    if (m_reload->isPending())
        return;
    for (int64_t id : ids) {
        const Track* track = m_library.find(id);
        if (track && inCategory(*track) && orderOf(*track) == m_order.size())
            insertEntry(*track);
    }
}

void LibraryTrackModel::remove(const QSet<int64_t>& ids)
{
    if (m_reload->isPending() || ids.isEmpty())
        return;
    std::vector<bool> gone(m_entries.size(), false);
    bool any = false;
    for (uint32_t entry : m_order)
        if (ids.contains(m_entries[entry].track.id)) {
            gone[entry] = true;
            any = true;
        }
    if (!any)
        return;
    // From the end, one run of neighbouring rows at a time, so the view keeps its selection and
    // scroll position instead of starting again from the top.
    for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
        if (!gone[m_rows[size_t(last)]])
            continue;
        int first = last;
        while (first > 0 && gone[m_rows[size_t(first - 1)]])
            --first;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
    std::erase_if(m_order, [&](uint32_t entry) { return bool(gone[entry]); });
    for (size_t entry = 0; entry < gone.size(); ++entry)
        if (gone[entry])
            m_entries[entry] = {};
}

void LibraryTrackModel::edit(const QSet<int64_t>& ids)
{
    if (m_reload->isPending())
        return;
    QSet<int64_t> left;
    for (int64_t id : ids) {
        const Track* track = m_library.find(id);
        if (!track)
            continue;
        const size_t at = orderOf(*track);
        const bool belongs = inCategory(*track);
        if (at == m_order.size()) {
            if (belongs)
                insertEntry(*track);
            continue;
        }
        if (!belongs) {
            left.insert(id);
            continue;
        }
        Entry& entry = m_entries[m_order[at]];
        entry.track = *track;
        const size_t row = placeOf(m_rows, *track);
        if (row < m_rows.size() && m_rows[row] == m_order[at]) {
            const QModelIndex shown = index(int(row));
            Q_EMIT dataChanged(shown, shown);
        }
    }
    remove(left);
}

int LibraryTrackModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryTrackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Track& t = track(index.row());
    if (role == Qt::DisplayRole)
        return t.title;
    if (role == Qt::ToolTipRole)
        return t.artist.isEmpty() ? t.title : t.title + QStringLiteral(" \u00B7 ") + t.artist;
    return {};
}

Qt::ItemFlags LibraryTrackModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList LibraryTrackModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* LibraryTrackModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("track:") + QString::number(track(indexes.first().row()).id));
    return mime;
}

} // namespace quorvane
