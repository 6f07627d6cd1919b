/*
 * Shows the store's timers as a list of rows and keeps the two matched. The keys change the store
 * and not the widgets; the store's signals then run refresh(), which reuses rows by timer id,
 * creates the new ones, drops those no longer listed and puts them in store order. Changes of a
 * cart or of the station's mode take the same path. With a focus slot set, only that pad's timers
 * are listed and timers can be added.
 */
#include "ui/screens/carts/CartTimersSheet.h"

#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "playout/PlayoutEngine.h"
#include "ui/screens/carts/CartTimerRow.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 520;
constexpr int kMargin = 20;
} // namespace

QString CartTimersSheet::title(std::optional<int> focusSlot)
{
    if (!focusSlot)
        return QStringLiteral("CART TIMERS");
    // Both numbers are shown counting from 1, so slot 0 reads PAD 1 (PAGE 1).
    return QStringLiteral("AUTO-FIRE \u00B7 PAD %1 (PAGE %2)")
        .arg(*focusSlot + 1)
        .arg(*focusSlot / CartBank::kPageSize + 1);
}

QString CartTimersSheet::explanation(const QString& lastEvent)
{
    const QString lead = QStringLiteral("Pads fire on their own at the times below. ");
    // The last event takes the place of the hint about playing pads; the two are not shown
    // together.
    if (!lastEvent.isEmpty())
        return lead + QStringLiteral("Last: ") + lastEvent;
    return lead + QStringLiteral("A pad that\u2019s already playing isn\u2019t restarted.");
}

CartTimersSheet::CartTimersSheet(const StationStores& stores, std::optional<int> focusSlot,
                                 std::function<void()> onClose, QWidget* parent)
    : RackSheet(std::move(onClose), parent), m_stores(stores), m_focus(focusSlot)
{
    const SkinPalette& skin = Rack::current();
    setWindowTitle(title(focusSlot));
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);

    auto* header = new QWidget;
    auto* headerItems = StudioLabels::row(header, 8);
    m_title = StudioLabels::text(title(focusSlot), RackFonts::label(14, QFont::Black), skin.textPrimary);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    headerItems->addWidget(m_title);
    headerItems->addStretch(1);
    m_master = new DAWButton(QStringLiteral("TIMERS ON"), true, skin.amber, 96);
    m_master->setObjectName(QStringLiteral("masterKey"));
    // Only the store is switched. The key's text and light follow in refresh(), through
    // enabledChanged.
    connect(m_master, &QAbstractButton::clicked, this,
            [this] { m_stores.cartTimers.setEnabled(!m_stores.cartTimers.enabled()); });
    headerItems->addWidget(m_master);
    column->addWidget(header);

    m_explanation = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), skin.textDim);
    m_explanation->setObjectName(QStringLiteral("explanationLabel"));
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMinimumHeight(220);
    // A bar that is always present keeps the rows at one width when the list grows past the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    m_empty = StudioLabels::text(QStringLiteral("No timers yet."), RackFonts::system(12, QFont::Normal),
                                 skin.textDim);
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(20, 20, 20, 20);
    // Has to be the first item and stay in the layout even while hidden, because refresh() counts
    // the row positions from 1.
    m_list->addWidget(m_empty);
    m_list->addStretch(1);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);

    auto* bottom = new QWidget;
    auto* bottomItems = StudioLabels::row(bottom, 8);
    // Without a focus slot there is no pad to add to, and m_add stays null.
    if (m_focus) {
        m_add = StudioLabels::key(QStringLiteral("Add Timer"), skin.amber, false);
        m_add->setObjectName(QStringLiteral("addButton"));
        m_add->setIcon(ScreenParts::glyph(RackGlyph::Kind::plus, skin.amber, 12));
        m_add->setIconSize(QSize(12, 12));
        m_add->setAutoDefault(false);
        connect(m_add, &QPushButton::clicked, this, &CartTimersSheet::addTimer);
        bottomItems->addWidget(m_add);
    }
    bottomItems->addStretch(1);
    m_done = StudioLabels::key(QStringLiteral("Done"), skin.green, true);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &CartTimersSheet::runClose);
    bottomItems->addWidget(m_done);
    column->addWidget(bottom);

    CartTimerStore& store = stores.cartTimers;
    connect(&store, &CartTimerStore::timersChanged, this, &CartTimersSheet::refresh);
    connect(&store, &CartTimerStore::enabledChanged, this, &CartTimersSheet::refresh);
    connect(&store, &CartTimerStore::lastEventChanged, this, &CartTimersSheet::refresh);
    connect(&stores.carts, &CartBank::cartChanged, this, &CartTimersSheet::refresh);
    // An AUTO-only timer's status names the station's mode.
    connect(&stores.engine, &PlayoutEngine::modeChanged, this, &CartTimersSheet::refresh);
    // The first fill creates rows for the timers already stored. It needs the master key, the
    // explanation and the list to be built.
    refresh();
}

void CartTimersSheet::addTimer()
{
    // The method is public, so it can be called on a sheet that has no Add Timer key.
    if (!m_focus)
        return;
    // All fields but the slot keep CartTimer's defaults. The timer goes to the end of the list,
    // and its row is created by refresh().
    CartTimer timer;
    timer.slot = *m_focus;
    std::vector<CartTimer> timers = m_stores.cartTimers.timers();
    timers.push_back(timer);
    m_stores.cartTimers.setTimers(timers);
}

void CartTimersSheet::removeLater(const QUuid& id)
{
    // A zero timer runs once control is back in the event loop, after the row's click handler has
    // returned. With `this` as its context it is dropped if the sheet is destroyed first. The list
    // is read when it runs, so edits made in between are kept.
    QTimer::singleShot(0, this, [this, id] {
        std::vector<CartTimer> timers = m_stores.cartTimers.timers();
        const auto gone =
            std::remove_if(timers.begin(), timers.end(), [&id](const CartTimer& t) { return t.id == id; });
        // The timer may already be gone, for instance when two clicks were posted before the first
        // one ran; the store is then not written.
        if (gone == timers.end())
            return;
        timers.erase(gone, timers.end());
        m_stores.cartTimers.setTimers(timers);
    });
}

void CartTimersSheet::refresh()
{
    const CartTimerStore& store = m_stores.cartTimers;
    m_master->setText(store.enabled() ? QStringLiteral("TIMERS ON") : QStringLiteral("TIMERS OFF"));
    m_master->setOn(store.enabled());
    m_explanation->setText(explanation(store.lastEvent()));

    // Starts with all present rows. take() below removes each one that still has a timer, so what
    // remains after the loop is the rows to drop. On a focused sheet, that includes the row of a
    // timer moved to another pad.
    QHash<QUuid, CartTimerRow*> kept;
    for (CartTimerRow* row : m_rows)
        kept.insert(row->id(), row);
    std::vector<CartTimerRow*> rows;
    for (const CartTimer& timer : store.timers()) {
        if (m_focus && timer.slot != *m_focus)
            continue;
        CartTimerRow* row = kept.take(timer.id);
        if (row) {
            row->follow(timer);
        } else {
            // The callback gets its own copy of the id, since `timer` refers to an entry of the
            // list and the click comes later. The row's constructor calls follow() itself, so a
            // new row needs no further update.
            const QUuid id = timer.id;
            row =
                new CartTimerRow(m_stores.cartTimers, m_stores.carts, timer, [this, id] { removeLater(id); });
        }
        rows.push_back(row);
    }
    // deleteLater() is used because this can run inside a signal sent by the row being dropped.
    // Leaving the layout does not hide a widget, so it is hidden at once and not left on screen
    // until it is deleted.
    for (CartTimerRow* gone : std::as_const(kept)) {
        m_list->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // The empty text comes first and the stretch last; the rows lie between, in list order.
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows already in place are not touched. If the first of A, B, C is dropped, B and C
        // already stand at 1 and 2 and nothing moves. A new row has index -1 and is inserted.
        const int at = int(i) + 1;
        if (m_list->indexOf(rows[i]) != at) {
            m_list->removeWidget(rows[i]);
            m_list->insertWidget(at, rows[i]);
        }
    }
    // The old list still holds pointers to the dropped rows, so it must be replaced before another
    // refresh() can read it.
    m_rows = std::move(rows);
    m_empty->setVisible(m_rows.empty());
}

} // namespace quorvane
