/*
 * Builds the cart wall: a row of page keys, one page of pads in a scrolling grid, a note line and
 * a bar of controls. The pads are created once and given other slots when the page changes.
 * Control runs in a circle: a press changes the bank or the now-playing centre, their signals call
 * the show and follow methods, and those read the stores again and update the widgets. Changes
 * made elsewhere therefore take the same path as the wall's own keys.
 */
#include "ui/screens/onair/CartWallView.h"

#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "carts/CuePlayer.h"
#include "playout/NowPlayingCenter.h"
#include "ui/screens/onair/CartButton.h"
#include "ui/screens/onair/CartPageKey.h"
#include "ui/screens/onair/FittedLabel.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VerticalScroll.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// Has to agree with the i / 4 placing of the pads: eventFilter also uses it to work out how much
// height the rows need.
constexpr int kRows = 3;
constexpr int kPadGap = 10;
constexpr int kSmallestPadGap = 4;

QLabel* dimLabel(const QString& text, const QFont& font)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    const QColor dim = Rack::current().textDim;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, dim);
    label->setPalette(p);
    return label;
}

} // namespace

CartWallView::CartWallView(CartBank& bank, CartLoader& loader, NowPlayingCenter& center,
                           CartTimerStore& timers, CuePlayer& cue, Pickers& pickers, QWidget* parent)
    : QWidget(parent), m_bank(bank), m_center(center), m_timers(timers)
{
    const SkinPalette& skin = Rack::current();
    auto* panel = RackPanel::fillHost(this, QStringLiteral("Cart Wall"), skin.cyan);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* keys = new QHBoxLayout;
    keys->setSpacing(3);
    for (int n = 0; n < kPages; ++n) {
        auto* key = new CartPageKey(n);
        // The key is not marked selected here. That happens in showPage, once the bank reports its
        // new page.
        connect(key, &QAbstractButton::clicked, this, [this, n] { m_bank.setPage(n); });
        keys->addWidget(key, 1);
        m_keys.push_back(key);
    }
    column->addLayout(keys);

    // The grid scrolls in its own well when the wall is lower than three rows of readable
    // pads: its rows never run into each other nor under the bar.
    auto* gridHost = new QWidget;
    m_grid = new QGridLayout(gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kPadGap);
    QGridLayout* grid = m_grid;
    for (int i = 0; i < CartBank::kPageSize; ++i) {
        // Pads start on the slots of the first page, four to a row: i = 6 lands in row 1, column
        // 2. showPage moves them if the bank is on another page.
        auto* pad = new CartButton(bank, timers, cue, pickers, loader, i);
        connect(pad, &CartButton::optionsRequested, this, &CartWallView::optionsRequested);
        connect(pad, &CartButton::recorderRequested, this, &CartWallView::recorderRequested);
        connect(pad, &CartButton::timersRequested, this, &CartWallView::timersRequested);
        grid->addWidget(pad, i / 4, i % 4);
        m_pads.push_back(pad);
    }
    for (int r = 0; r < kRows; ++r)
        grid->setRowStretch(r, 1);
    m_gridPane = verticalScroll(gridHost);
    // The viewport is watched rather than this widget, because its height is the room the grid
    // really has after keys, note and bar have taken theirs.
    m_gridPane->viewport()->installEventFilter(this);
    column->addWidget(m_gridPane, 1);

    // What the audition player answered the last press of a pad's audition entry, whole,
    // since a refusal there would otherwise leave the operator hearing nothing and told nothing.
    m_auditionNote = new QLabel;
    m_auditionNote->setObjectName(QStringLiteral("auditionNote"));
    m_auditionNote->setFont(RackFonts::label(10, QFont::DemiBold));
    m_auditionNote->setWordWrap(true);
    m_auditionNote->hide();
    column->addWidget(m_auditionNote);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    QColor hintColor = skin.textDim;
    hintColor.setAlphaF(0.7);
    auto* hint = new FittedLabel(
        QStringLiteral("RIGHT-CLICK A PAD: AUDITION \u00B7 ENTRY & DUCKING \u00B7 RECORD \u00B7 AUTO-FIRE"),
        RackFonts::label(8, QFont::DemiBold), hintColor, 0.7);
    m_timersKey = new DAWButton(QStringLiteral("TIMERS"), false, skin.amber);
    m_timersKey->setObjectName(QStringLiteral("timersButton"));
    m_timersKey->setToolTip(QStringLiteral("Pads that fire on their own at set times"));
    m_nowPlayingKey = new DAWButton(QStringLiteral("NOW PLAYING"), false, skin.cyan);
    m_nowPlayingKey->setObjectName(QStringLiteral("nowPlayingButton"));
    m_loaded = dimLabel(QString(), RackFonts::label(10, QFont::DemiBold));
    m_loaded->setObjectName(QStringLiteral("loadedLabel"));
    m_stopAll = new QPushButton(QStringLiteral("STOP ALL"));
    m_stopAll->setObjectName(QStringLiteral("stopAllButton"));
    RackButtonStyle::apply(m_stopAll, skin.red);
    bar->addWidget(hint, 1);
    bar->addWidget(m_timersKey);
    bar->addWidget(m_nowPlayingKey);
    bar->addWidget(m_loaded);
    bar->addWidget(m_stopAll);
    column->addLayout(bar);
    panel->setContent(content);

    // -1 stands for no particular pad; the pads send their own slot through the same signal.
    connect(m_timersKey, &QAbstractButton::clicked, this, [this] { Q_EMIT timersRequested(-1); });
    connect(m_nowPlayingKey, &QAbstractButton::clicked, this,
            [this] { m_center.setIncludeCarts(!m_center.includeCarts()); });
    connect(m_stopAll, &QPushButton::clicked, &m_bank, &CartBank::stopAll);

    // The control surface changes the page too.
    connect(&bank, &CartBank::pageChanged, this, &CartWallView::showPage);
    connect(&bank, &CartBank::cartChanged, this, &CartWallView::followCart);
    // The badge is read from the bank during painting, so a repaint is enough; the signal is taken
    // without a slot and the whole page is refreshed.
    connect(&bank, &CartBank::padOptionsChanged, this, [this] {
        for (CartButton* pad : m_pads)
            pad->update();
    });
    connect(&timers, &CartTimerStore::timersChanged, this, &CartWallView::followTimers);
    connect(&timers, &CartTimerStore::enabledChanged, this, &CartWallView::followTimers);
    connect(&center, &NowPlayingCenter::includeCartsChanged, this, &CartWallView::followNowPlaying);
    connect(&cue, &CuePlayer::playingPathChanged, this, [this, &cue] {
        for (CartButton* pad : m_pads)
            pad->update();
        // An audition that ended has nothing more to say.
        if (!cue.playingPath())
            m_auditionNote->hide();
    });
    connect(&cue, &CuePlayer::statusChanged, this, [this, &cue] { showAuditionNote(cue); });

    // Signals only report later changes, so the present state is fetched once by hand. showPage
    // does its work only when the bank's page differs from m_page, which must therefore start out
    // as no valid page.
    showPage();
    followTimers();
    followNowPlaying();
    followPageLamps();
    m_loaded->setText(loadedText());
}

// Shares the spare height among the two gaps between rows, and always passes the event on. Setting
// the spacing does not alter the viewport's size by itself.
bool CartWallView::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the wall is taken down its parts go before its children.
    if (event->type() == QEvent::Resize && watched == m_gridPane->viewport()) {
        // Short of room, the row gaps give way first, down to a few points; the pads keep
        // the height their names need, and below that the grid scrolls.
        const int room = static_cast<QResizeEvent*>(event)->size().height();
        const int pads = kRows * m_pads.front()->minimumSizeHint().height();
        // With pads at least 65 high the rows need 195. A room of 211 leaves 16, so 8 for each
        // gap; 230 would give 17, held to 10; 190 gives a negative value, held to 4, and the grid
        // scrolls.
        m_grid->setVerticalSpacing(std::clamp((room - pads) / (kRows - 1), kSmallestPadGap, kPadGap));
    }
    return QWidget::eventFilter(watched, event);
}

// Counts over the whole bank, not just the page shown, so a page change leaves the text as it is.
QString CartWallView::loadedText() const
{
    const auto& carts = m_bank.carts();
    const auto loaded =
        std::count_if(carts.begin(), carts.end(), [](const Cart& c) { return !c.path.isEmpty(); });
    return QStringLiteral("%1/%2").arg(loaded).arg(CartBank::kPadCount);
}

void CartWallView::showPage()
{
    const int page = m_bank.page();
    // Beyond saving work, this matters for the look: setSlot snaps the pad's easing, so running it
    // again for the same page would cut a running animation short.
    if (page == m_page)
        return;
    m_page = page;
    for (int i = 0; i < int(m_pads.size()); ++i)
        m_pads[size_t(i)]->setSlot(page * CartBank::kPageSize + i);
    for (CartPageKey* key : m_keys)
        key->setSelected(key->page() == page);
}

// Only a pad on the shown page has a widget to repaint: slot 27 is pad 3 of page 2. Lamps and
// count are refreshed for any slot, since a cart on another page affects them too.
void CartWallView::followCart(int slot)
{
    if (slot / CartBank::kPageSize == m_page)
        m_pads[size_t(slot % CartBank::kPageSize)]->update();
    followPageLamps();
    m_loaded->setText(loadedText());
}

// Works the lamps out afresh from all carts instead of tracking single changes, so a page stays
// lit until its last playing cart has stopped.
void CartWallView::followPageLamps()
{
    std::vector<bool> playing(kPages, false);
    for (const Cart& cart : m_bank.carts())
        if (cart.isPlaying && cart.id >= 0 && cart.id < CartBank::kPadCount)
            playing[size_t(cart.id / CartBank::kPageSize)] = true;
    for (CartPageKey* key : m_keys)
        key->setPlaying(playing[size_t(key->page())]);
}

void CartWallView::followTimers()
{
    // Lit only when timers are switched on and at least one exists, so an empty list never looks
    // armed.
    m_timersKey->setOn(m_timers.enabled() && !m_timers.timers().empty());
    for (CartButton* pad : m_pads)
        pad->update();
}

void CartWallView::showAuditionNote(const CuePlayer& cue)
{
    const SkinPalette& skin = Rack::current();
    QPalette colours = m_auditionNote->palette();
    // Green while something is auditioning, amber for a message without playback, such as a
    // refusal. An empty status hides the line, and the layout gives its height back to the grid.
    colours.setColor(QPalette::WindowText, cue.playingPath() ? skin.green : skin.amber);
    m_auditionNote->setPalette(colours);
    m_auditionNote->setText(cue.status());
    m_auditionNote->setVisible(!cue.status().isEmpty());
}

// Takes the state from the centre and not from the click, so key and tooltip are also right when
// the setting is changed elsewhere.
void CartWallView::followNowPlaying()
{
    const bool on = m_center.includeCarts();
    m_nowPlayingKey->setOn(on);
    m_nowPlayingKey->setToolTip(
        on ? QStringLiteral("Carts show as Now Playing and in the stream metadata. Click to "
                            "turn off.")
           : QStringLiteral("Carts play without changing Now Playing. Click to show them."));
}

} // namespace quorvane
