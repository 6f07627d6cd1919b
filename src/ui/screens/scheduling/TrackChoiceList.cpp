/*
 * Offers a choice between any track and one from a list sorted by title, narrowed by a search. The
 * tracks are sorted and their texts made once, at construction. filter() then fills m_shown and
 * the model in the same order, which is how a clicked row number leads back to its track. The
 * choice goes out through one callback, with no id for any track.
 */
#include "ui/screens/scheduling/TrackChoiceList.h"

#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace quorvane {

TrackChoiceList::TrackChoiceList(std::vector<Track> tracks,
                                 std::function<void(std::optional<int64_t>)> choose, QWidget* parent)
    : QFrame(parent), m_choose(std::move(choose)), m_search(new QLineEdit(this)),
      m_any(new QPushButton(SchedulingRules::anyTrackText(), this)), m_rows(new QListView(this)),
      m_model(new QStringListModel(this))
{
    // Counted first, because the next line moves the vector away.
    const qsizetype count = qsizetype(tracks.size());
    m_sorted = SchedulingRules::sortedByTitle(std::move(tracks));
    // m_texts[i] belongs to m_sorted[i], and m_shown points into m_sorted, so m_sorted must not
    // change after this.
    m_texts.reserve(qsizetype(m_sorted.size()));
    for (const Track& track : m_sorted)
        m_texts.append(SchedulingRules::trackText(track));
    m_any->setObjectName(QStringLiteral("anyTrackButton"));
    m_rows->setObjectName(QStringLiteral("rows"));
    setFixedSize(360, 420);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_search->setPlaceholderText(QStringLiteral("Search %1 tracks").arg(count));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    m_any->setFlat(true);
    m_any->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 2px;"));
    column->addWidget(m_any);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::WindowText, Rack::current().hairline);
    divider->setPalette(dp);
    column->addWidget(divider);

    m_rows->setModel(m_model);
    // With rows of one height the view need not measure each of them, which tells in a long list.
    m_rows->setUniformItemSizes(true);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rows->setTextElideMode(Qt::ElideRight);
    m_rows->setStyleSheet(QStringLiteral("QListView::item { padding: 4px 2px; }"));
    column->addWidget(m_rows, 1);

    connect(m_search, &QLineEdit::textEdited, this, &TrackChoiceList::filter);
    connect(m_any, &QPushButton::clicked, this, [this] { m_choose(std::nullopt); });
    connect(m_rows, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    // Makes the first fill; it needs the sorted tracks, their texts and the model in place.
    filter(QString());
}

// A row of -1 or one past the matches is ignored.
void TrackChoiceList::chooseRow(int row)
{
    if (row >= 0 && size_t(row) < m_shown.size())
        m_choose(m_shown[size_t(row)]->id);
}

// Escape closes the list without calling m_choose, so no choice is reported.
void TrackChoiceList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TrackChoiceList::filter(const QString& search)
{
    m_shown = SchedulingRules::matchingTracks(m_sorted, search);
    // The rows' texts were made once at opening; a keystroke only picks them out.
    QStringList texts;
    texts.reserve(qsizetype(m_shown.size()));
    // A pointer's distance from the start of m_sorted is its index: a match at m_sorted[7] takes
    // m_texts[7].
    for (const Track* track : m_shown)
        texts.append(m_texts[track - m_sorted.data()]);
    m_model->setStringList(texts);
}

} // namespace quorvane
