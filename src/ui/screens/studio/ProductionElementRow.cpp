/*
 * Shows and edits one optional ProductionElement that the row itself never stores: m_get reads it
 * and m_set writes it. The menu is rebuilt at each opening from the library tracks that pass a
 * filter, and a pick there or a file from the picker is turned into an element and goes through
 * write(). write() hands the value to the owner first and then calls refresh(), which reads it
 * back for display. The preview player belongs to the row and is stopped when the row is hidden.
 */
#include "ui/screens/studio/ProductionElementRow.h"

#include "library/LibraryStore.h"
#include "ui/toolkit/Pickers.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QCollator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kCaptionWidth = 52;

// Whether `text` holds `word` (lower-case letters), whatever the case of its letters. The
// menu scans the whole library as it opens, and the library's own case-blind search takes
// several times as long as this.
bool holdsWord(QStringView text, QLatin1StringView word)
{
    // The loop condition keeps i + j inside the text, and a text shorter than the word never
    // enters the loop. Nothing is allocated or converted, which keeps the scan cheap over a whole
    // library.
    const qsizetype n = word.size();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype j = 0;
        // Setting bit 0x20 turns an ASCII capital into its small letter, so 'B' (0x42) becomes 'b'
        // (0x62) and a small letter stays as it is. Only the two cases of a letter can give that
        // small letter, so this works for words of a to z and would fail for a capital in `word`.
        while (j < n && (text[i + j].unicode() | 0x20) == word[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool offered(const Track& t, ProductionElementRow::Kind kind)
{
    // A stinger goes by track type alone; the word search below is for bed rows only.
    if (kind == ProductionElementRow::Kind::stinger)
        return t.type == TrackType::theme || t.type == TrackType::jingle || t.type == TrackType::wrapper;
    if (t.type == TrackType::theme || t.type == TrackType::wrapper)
        return true;
    // The path counts too, so a track in a folder named "Beds" is offered whatever its title. The
    // match is on any part of the text, not on whole words.
    auto speaksOf = [&t](QLatin1StringView word) {
        return holdsWord(t.title, word) || holdsWord(t.path, word);
    };
    return speaksOf(QLatin1StringView("bed")) || speaksOf(QLatin1StringView("instrumental"));
}

} // namespace

std::vector<Track> ProductionElementRow::candidates(const std::vector<Track>& tracks, Kind kind)
{
    // Pointers are sorted instead of tracks, so only the tracks that are kept get copied. They
    // point into `tracks`, which must not change until the function returns.
    std::vector<const Track*> fitting;
    for (const Track& t : tracks)
        if (offered(t, kind))
            fitting.push_back(&t);
    // Only the first 150 in title order are wanted; equal titles keep the library's order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // partial_sort is not stable, so equal titles need a tie-break. All pointers go into one
    // vector, whose elements lie in order in memory, so the lower address is the earlier library
    // track.
    const auto before = [&](const Track* a, const Track* b) {
        const int c = collator.compare(a->title, b->title);
        return c != 0 ? c < 0 : a < b;
    };
    // The sorted part never reaches past the end: 400 fitting tracks give 150, 40 give all 40, and
    // none gives an empty range and an empty result.
    const auto end = fitting.begin() + std::ptrdiff_t(std::min(fitting.size(), size_t(kMaxCandidates)));
    std::partial_sort(fitting.begin(), end, fitting.end(), before);
    std::vector<Track> kept;
    kept.reserve(size_t(end - fitting.begin()));
    for (auto it = fitting.begin(); it != end; ++it)
        kept.push_back(**it);
    return kept;
}

ProductionElement ProductionElementRow::element(const Track& track)
{
    ProductionElement e;
    e.path = track.path;
    e.name = track.title;
    // A negative, infinite or NaN cue-in becomes 0, the start of the track.
    e.cueIn = std::isfinite(track.cueIn) && track.cueIn > 0 ? track.cueIn : 0;
    // With a duration of 180, a cue-out of 200 becomes 180 and one of 170 stays. Zero, a negative
    // number and NaN all fail the comparison and give -1.
    e.cueOut = track.cueOut > 0 ? std::min(track.duration, track.cueOut) : -1;
    return e;
}

ProductionElement ProductionElementRow::element(const QString& file)
{
    ProductionElement e;
    e.path = file;
    // Only the last suffix is dropped: "morning.v2.wav" is named "morning.v2".
    e.name = QFileInfo(file).completeBaseName();
    e.cueIn = 0;
    e.cueOut = -1;
    return e;
}

ProductionElementRow::ProductionElementRow(const QString& label, Kind kind, LibraryStore& library,
                                           Pickers& pickers, audio::SoundServer* sound, Get get, Set set,
                                           QWidget* parent)
    : QWidget(parent), m_kind(kind), m_library(library), m_pickers(pickers), m_get(std::move(get)),
      m_set(std::move(set)), m_preview(sound)
{
    const SkinPalette& skin = Rack::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(RackFonts::label(11, QFont::Bold));
    QPalette dim = caption->palette();
    dim.setColor(QPalette::WindowText, skin.textDim);
    caption->setPalette(dim);
    caption->setFixedWidth(kCaptionWidth);
    row->addWidget(caption);

    m_button = new QToolButton;
    m_button->setObjectName(QStringLiteral("menuButton"));
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setFont(RackFonts::label(10, QFont::DemiBold));
    m_button->setCursor(Qt::PointingHandCursor);
    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("elementMenu"));
    m_button->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ProductionElementRow::rebuildMenu);
    row->addWidget(m_button);
    row->addStretch(1);

    m_play = new QPushButton;
    m_play->setObjectName(QStringLiteral("playButton"));
    m_play->setAccessibleName(QStringLiteral("Play"));
    RackButtonStyle::apply(m_play, skin.green, false)->setGlyph(RackGlyph::Kind::play);
    // The element is fetched at the click, so the key plays the value bound now and not the one
    // from when the row was built.
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (const auto e = m_get())
            m_preview.play(e->path);
    });
    m_stop = new QPushButton;
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setAccessibleName(QStringLiteral("Stop"));
    RackButtonStyle::apply(m_stop, skin.amber, false)->setGlyph(RackGlyph::Kind::stop);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_preview.stop(); });
    row->addWidget(m_play);
    row->addWidget(m_stop);
    // This already calls m_get, so the owner must pass a getter that works while the row is being
    // constructed.
    refresh();
}

void ProductionElementRow::refresh()
{
    const auto e = m_get();
    m_button->setText(StudioLabels::literal(e ? e->name : QStringLiteral("None")));
    m_play->setVisible(e.has_value());
    m_stop->setVisible(e.has_value());
}

void ProductionElementRow::rebuildMenu()
{
    m_menu->clear();
    // "None" leaves a preview playing: only the stop key ends it.
    m_menu->addAction(QStringLiteral("None"), this, [this] { write(std::nullopt); });
    // The list is a copy, and each handler below carries its own finished element, so a pick still
    // works if the library changes while the menu is open.
    const std::vector<Track> offered = candidates(m_library.tracks(), m_kind);
    if (!offered.empty()) {
        m_menu->addSeparator();
        for (const Track& t : offered)
            m_menu->addAction(StudioLabels::literal(t.title), this, [this, e = element(t)] { write(e); });
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Choose File\u2026"), this, &ProductionElementRow::chooseFile);
}

void ProductionElementRow::chooseFile()
{
    const QStringList files = m_pickers.audioFiles(false);
    // An empty list leaves the bound value as it was; unlike "None", it does not clear it.
    if (files.isEmpty())
        return;
    write(element(files.first()));
}

void ProductionElementRow::write(const std::optional<ProductionElement>& element)
{
    // The owner gets the value before refresh() asks for it again. In the other order the button
    // would show the old name.
    m_set(element);
    refresh();
}

void ProductionElementRow::hideEvent(QHideEvent* event)
{
    // The event also arrives when a parent widget is hidden. The stop key disappears with the row,
    // so the sound is ended here.
    m_preview.stop();
    QWidget::hideEvent(event);
}

} // namespace quorvane
