/*
 * Shows one simulated run of a clock's hour in a window-modal dialog, with the planner's warnings
 * above a scrolling list of lines. The constructor builds the fixed frame and then calls run(),
 * which plans the hour and replaces the warnings and rows; the Run Again key calls the same
 * method. run() depends on the frame's layout order, since it inserts at set positions in the
 * outer column and ahead of the stretch that ends the list. makeRow() turns one planned line into
 * a row of aligned columns.
 */
#include "ui/screens/scheduling/SimulationView.h"

#include "core/UserDefaults.h"
#include "ui/toolkit/ListWell.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackBadge.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {} // namespace

SimulationView::SimulationView(HourClock clock, const LibraryStore& library, const ClockStore& clocks,
                               QWidget* parent)
    : QDialog(parent), m_clock(std::move(clock)), m_library(library), m_clocks(clocks)
{
    const SkinPalette& skin = Rack::current();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Simulated Hour"));
    setFixedSize(780, 560);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);

    auto* header = new QHBoxLayout;
    // Reads the name from m_clock because the `clock` argument has already been moved from.
    m_title = ScreenParts::label(QStringLiteral("SIMULATED HOUR — ") + m_clock.name.toUpper(),
                                 RackFonts::label(13, QFont::Bold), skin.cyan, this);
    m_title->setObjectName(QStringLiteral("simulationTitle"));
    header->addWidget(m_title, 1);
    m_runAgain = new QPushButton(QStringLiteral("Run Again"), this);
    m_runAgain->setObjectName(QStringLiteral("runAgainButton"));
    RackButtonStyle::apply(m_runAgain, skin.cyan);
    // Keeps Enter for Done: an auto-default button would take over as the default one whenever it
    // had the focus.
    m_runAgain->setAutoDefault(false);
    header->addWidget(m_runAgain);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    RackButtonStyle::apply(m_done, skin.cyan, true);
    m_done->setDefault(true);
    header->addWidget(m_done);
    m_column->addLayout(header);

    QLabel* note = ScreenParts::label(
        QStringLiteral("Uses the tracks currently in your library (random picks). Times are "
                       "minutes:seconds after the top of the hour."),
        RackFonts::system(10, QFont::Normal), skin.textDim, this);
    note->setWordWrap(true);
    m_column->addWidget(note);

    auto* area = new QScrollArea(this);
    // Lets the list fill the viewport's width and grow as run() adds rows; otherwise it would keep
    // its own size.
    area->setWidgetResizable(true);
    auto* list = new QWidget(area);
    list->setAutoFillBackground(false);
    m_lines = new QVBoxLayout(list);
    m_lines->setContentsMargins(10, 6, 10, 6);
    m_lines->setSpacing(4);
    // The stretch stays the last item of the list and holds a short result at the top. run()
    // counts on it being there.
    m_lines->addStretch(1);
    area->setWidget(list);
    m_column->addWidget(new ListWell(area, this), 1);

    connect(m_runAgain, &QPushButton::clicked, this, &SimulationView::run);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because run() inserts into m_column and m_lines, which must be complete by then.
    // The dialog thus opens with a result.
    run();
}

// Plans the hour again from the stored clock and rebuilds all that depends on the result. The
// settings are read on each call, so a run uses those in force at that moment. The old widgets can
// be deleted at once, not later, because the key that triggers a run is not among them.
void SimulationView::run()
{
    const ClockPlanner planner(m_library, m_clocks, PlannerSettings::read(UserDefaults::standard()), 30.0);
    m_result = planner.simulate(m_clock);

    const SkinPalette& skin = Rack::current();
    delete m_warnings;
    // Cleared because a run without warnings builds no new block, and the next run would otherwise
    // delete the same widget twice.
    m_warnings = nullptr;
    if (!m_result.warnings.isEmpty()) {
        m_warnings = new QWidget(this);
        m_warnings->setObjectName(QStringLiteral("warningsBlock"));
        auto* block = new QVBoxLayout(m_warnings);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(3);
        for (const QString& warning : m_result.warnings) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            auto* mark = new QLabel(m_warnings);
            mark->setPixmap(ScreenParts::glyph(RackGlyph::Kind::warning, skin.amber, 12));
            // Aligned to the top so that the mark stays beside the first line of a warning that
            // wraps.
            line->addWidget(mark, 0, Qt::AlignTop);
            QLabel* words =
                ScreenParts::label(warning, RackFonts::system(11, QFont::Normal), skin.amber, m_warnings);
            words->setWordWrap(true);
            line->addWidget(words, 1);
            block->addLayout(line);
        }
        // The header is item 0 of the column and the note item 1, so index 2 puts the block
        // between the note and the list. Deleting the old block took it out of the layout, so the
        // index holds on every run.
        m_column->insertWidget(2, m_warnings);
    }

    // Deleting a row also removes it from the layout, leaving only the stretch. The pointers
    // dangle until the list is cleared below.
    for (QWidget* row : m_rows)
        delete row;
    m_rows.clear();
    QWidget* list = m_lines->parentWidget();
    for (const SimLine& line : m_result.lines) {
        QWidget* row = makeRow(line, list);
        // Inserts ahead of the closing stretch and so keeps the planner's order: with only the
        // stretch present the count is 1 and the row goes to 0, the next one to 1.
        m_lines->insertWidget(m_lines->count() - 1, row);
        m_rows.append(row);
    }
}

// Builds one row as start, trigger mark, type badge, names and length. The first three have fixed
// widths so that the titles line up from row to row, and the names take the remaining space, which
// pushes the length to the right edge.
QWidget* SimulationView::makeRow(const SimLine& line, QWidget* parent) const
{
    const SkinPalette& skin = Rack::current();
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);

    QLabel* start =
        ScreenParts::label(formatTime(line.offset), RackFonts::label(12, QFont::DemiBold), skin.textDim, row);
    start->setObjectName(QStringLiteral("start"));
    start->setFixedWidth(52);
    layout->addWidget(start);

    // Added even when the line is no hard trigger: the empty label keeps its 14 points, so the
    // columns after it do not shift.
    auto* bolt = new QLabel(row);
    bolt->setObjectName(QStringLiteral("hard"));
    bolt->setFixedSize(14, 14);
    if (line.isHard) {
        bolt->setPixmap(ScreenParts::glyph(RackGlyph::Kind::bolt, skin.amber, 14));
        bolt->setToolTip(QStringLiteral("Hard trigger"));
    }
    layout->addWidget(bolt);

    auto* badge = new RackBadge(label(line.track.type).toUpper(), skin.violet, row);
    // The badge sits in a box of fixed width, aligned left, so it can keep its own size while the
    // column stays 70 wide.
    auto* badgeBox = new QWidget(row);
    badgeBox->setFixedWidth(70);
    auto* badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(badgeBox);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    QLabel* title =
        ScreenParts::label(line.track.title, RackFonts::system(12, QFont::Normal), skin.textPrimary, row);
    title->setObjectName(QStringLiteral("title"));
    names->addWidget(title);
    QLabel* source = ScreenParts::label(line.source, RackFonts::system(10, QFont::Normal), skin.textDim, row);
    source->setObjectName(QStringLiteral("source"));
    names->addWidget(source);
    layout->addLayout(names, 1);

    // Shows the track's playing length in the same time format as the start column.
    QLabel* length = ScreenParts::label(formatTime(playingLength(line.track)),
                                        RackFonts::label(12, QFont::DemiBold), skin.textDim, row);
    length->setObjectName(QStringLiteral("length"));
    layout->addWidget(length);
    return row;
}

// Paints the rack background over the whole dialog; Qt draws the child widgets on top of it
// afterwards.
void SimulationView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    RackBackground::paint(p, rect());
}

} // namespace quorvane
