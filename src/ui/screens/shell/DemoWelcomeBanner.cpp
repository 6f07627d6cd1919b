/*
 * Offers to put the freshly installed demo station on air, and goes away once the offer is taken
 * or declined. Whether it shows is held by DemoStation, not by the banner: the buttons change that
 * flag, and follow() reads it back along with the loading state. follow() runs on changes from the
 * demo station and from the library importer, since either can still be working. The rounded face
 * and the glyph are painted behind the child widgets, in space that the layout's margins keep
 * free.
 */
#include "ui/screens/shell/DemoWelcomeBanner.h"

#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "starter/DemoStation.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kOuterMargin = 12;
constexpr int kInnerH = 12;
constexpr int kInnerV = 8;
constexpr int kGlyph = 18;
constexpr int kSpacing = 12;
constexpr qreal kRadius = 8;
} // namespace

DemoWelcomeBanner::DemoWelcomeBanner(DemoStation& demo, AutoDJ& dj, LibraryStore& library, QWidget* parent)
    : QWidget(parent), m_demo(demo), m_dj(dj), m_library(library)
{
    setObjectName(QStringLiteral("DemoWelcomeBanner"));
    const SkinPalette& skin = Rack::current();
    auto* row = new QHBoxLayout(this);
    // The left margin reserves the glyph's place: 12 + 12 + 18 + 12 = 54. paintEvent() draws the
    // glyph from x = 24 to 42, which leaves a gap of 12 before the texts, so the two must change
    // together.
    row->setContentsMargins(kOuterMargin + kInnerH + kGlyph + kSpacing, kInnerV, kOuterMargin + kInnerH,
                            kInnerV);
    row->setSpacing(kSpacing);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("A DEMO STATION IS READY"), this);
    title->setFont(RackFonts::label(10, QFont::Bold));
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::WindowText, skin.green);
    title->setPalette(titleColours);
    auto* caption =
        new QLabel(QStringLiteral("Songs, jingles, station IDs, an hour clock and carts are set up so you "
                                  "can hear it work. Replace it with your own music any time in Setup ▸ "
                                  "Demo Station."),
                   this);
    caption->setWordWrap(true);
    caption->setFont(RackFonts::system(11, QFont::Normal));
    QPalette captionColours = caption->palette();
    captionColours.setColor(QPalette::WindowText, skin.textDim);
    caption->setPalette(captionColours);
    texts->addWidget(title);
    texts->addWidget(caption);
    // The stretch gives the texts all the spare width, and the buttons stay at the right.
    row->addLayout(texts, 1);

    m_onAir = new QPushButton(this);
    m_onAir->setObjectName(QStringLiteral("putOnAir"));
    RackButtonStyle::apply(m_onAir, skin.green, true);
    // As wide as its longer label, so the row does not shift when loading ends.
    m_onAir->setText(QStringLiteral("Put It On Air"));
    // Measured after the style is applied and the label is set, because both affect the size hint.
    m_onAir->setMinimumWidth(m_onAir->sizeHint().width());
    auto* notNow = new QPushButton(QStringLiteral("Not Now"), this);
    notNow->setObjectName(QStringLiteral("notNow"));
    RackButtonStyle::apply(notNow, skin.amber, false);
    row->addWidget(m_onAir);
    row->addWidget(notNow);

    // Turns Auto DJ on and then withdraws the welcome. The button is disabled while loading, so a
    // click cannot start this before the tracks are in.
    connect(m_onAir, &QPushButton::clicked, this, [this] {
        m_dj.setAuto(true);
        m_demo.setShowWelcome(false);
    });
    // Declining only withdraws the welcome; Auto DJ stays as it was.
    connect(notNow, &QPushButton::clicked, this, [this] { m_demo.setShowWelcome(false); });
    connect(&m_demo, &DemoStation::changed, this, &DemoWelcomeBanner::follow);
    connect(&m_library.importer(), &LibraryImporter::importStatusChanged, this, &DemoWelcomeBanner::follow);
    // Sets the first label, enabled state and visibility, as the signals report only what changes
    // later.
    follow();
}

// Works everything out again from the two sources, so it does not matter which signal called it or
// in what order they arrive. If the install has finished but the importer still has a status text,
// the button stays on "Loading…".
void DemoWelcomeBanner::follow()
{
    // Loading while the install runs or the library still files the demo tracks.
    const bool loading = m_demo.busy() || !m_library.importer().importStatus().isEmpty();
    m_onAir->setText(loading ? QStringLiteral("Loading…") : QStringLiteral("Put It On Air"));
    m_onAir->setEnabled(!loading);
    setVisible(m_demo.showWelcome());
}

void DemoWelcomeBanner::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the sides are inset, by the same outer margin that the layout counts in, so the face
    // spans the widget's full height.
    const QRectF face = QRectF(rect()).adjusted(kOuterMargin, 0, -kOuterMargin, 0);
    QColor fill = skin.steel2;
    fill.setAlphaF(0.85);
    QPainterPath shape;
    shape.addRoundedRect(face, kRadius, kRadius);
    p.fillPath(shape, fill);
    // Centred on the face's height, so the glyph stays in the middle when the caption wraps and
    // the banner grows.
    const QRectF glyph(face.left() + kInnerH, face.center().y() - kGlyph / 2.0, kGlyph, kGlyph);
    RackGlyph::paint(p, glyph, RackGlyph::Kind::radioWaves, skin.green);
}

} // namespace quorvane
