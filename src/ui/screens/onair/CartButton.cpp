/*
 * Draws one pad of the cart wall and turns its input into calls on the bank, the loader and the
 * audition player. A pad keeps little more than a slot number: cart, options, timers and audition
 * state are read from their stores whenever they are needed, so a change shows at the next
 * update() and setSlot can move the widget to another pad without copying anything. Results are
 * not written back into the widget by its own handlers. Painting and nameFits share titleIn, so
 * both judge the name by the same layout.
 */
#include "ui/screens/onair/CartButton.h"

#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "carts/CuePlayer.h"
#include "carts/CartLoader.h"
#include "ui/toolkit/Pickers.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/StateEase.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kCorner = 12;
/// Room around the face for its shadow.
constexpr qreal kMargin = 3;
/// The name's size, which shrinks to 70 % to fit; on the small faces of a small window it
/// goes on down to a smallest readable size before the name is cut.
constexpr qreal kTitleSize = 15;
constexpr qreal kSmallestTitleSize = 9;
/// The face's inset around its content, and the narrower one of a face too narrow for it.
constexpr qreal kInset = 10;
constexpr qreal kNarrowInset = 5;
// The limit applies to height as well as width: a face 130 wide and 60 high also takes the narrow
// inset.
constexpr qreal kNarrowFace = 110;
/// The colour bar under the name of a loaded pad and its gap.
constexpr qreal kBarRoom = 3 + 4;

// Multiplies into the opacity the colour already has instead of replacing it, so a translucent
// skin colour stays translucent: 0.5 taken at 0.45 gives 0.225.
QColor alpha(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

/// A small face gives its content more of its room.
qreal insetOf(const QRectF& face)
{
    return face.width() < kNarrowFace || face.height() < kNarrowFace ? kNarrowInset : kInset;
}

/// True when `text` wraps into at most `lines` lines of `width` without a word running over.
bool fits(const QString& text, const QFont& font, qreal width, int lines)
{
    // The height of 1e6 lets the text wrap freely, so the result shows how many lines it really
    // needs. Wrapping happens only between words, so a single word wider than `width` makes the
    // box too wide and fails the second test.
    const QFontMetricsF metrics(font);
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, text);
    // A pixel's leeway: the bounding box of n lines is a hair taller than n line spacings.
    return needed.height() <= lines * metrics.lineSpacing() + 1 && needed.width() <= width + 0.5;
}

/// The text cut to `lines` lines of `width`, the last one elided.
QString cutToLines(const QString& text, const QFont& font, qreal width, int lines)
{
    // Lays out the first `lines` - 1 lines by word and hands everything after them to the elider
    // as one string. With two lines, the first breaks at a word and the second ends in an ellipsis
    // if the rest is too long.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    int used = 0;
    for (int n = 0; n < lines - 1; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        shown << text.mid(used, line.textLength()).trimmed();
        // Counts the characters as laid out, including the space at the break; the trimmed copy
        // would be shorter and the next line would start too early.
        used += line.textLength();
    }
    layout.endLayout();
    shown << QFontMetricsF(font).elidedText(text.mid(used).trimmed(), Qt::ElideRight, width);
    // Text that ends within the first line leaves an empty rest. Joined in, it would add a blank
    // line and push the centred name upwards.
    shown.removeAll(QString());
    return shown.join(QLatin1Char('\n'));
}

} // namespace

// Positions count from 0 in the order of kShortcutKeys, so 9 gives the 0 key and 11 the equals
// key; 12 starts over. The position must not be negative, because % keeps the sign and would index
// before the array.
int CartButton::keyCode(int position)
{
    static constexpr Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3,     Qt::Key_4,
                                       Qt::Key_5, Qt::Key_6, Qt::Key_7,     Qt::Key_8,
                                       Qt::Key_9, Qt::Key_0, Qt::Key_Minus, Qt::Key_Equal};
    return keys[position % 12];
}

// The shortcut and the easing are created in the initialiser list because setSlot, called last,
// uses both: it gives the shortcut its key and snaps the easing to the cart's state.
CartButton::CartButton(CartBank& bank, CartTimerStore& timers, CuePlayer& cue, Pickers& pickers,
                       CartLoader& loader, int slot, QWidget* parent)
    : QAbstractButton(parent), m_bank(bank), m_timers(timers), m_cue(cue), m_pickers(pickers),
      m_loader(loader), m_slot(slot), m_shortcut(new QShortcut(this)),
      m_playing(new StateEase(kScaleEaseMs, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_shortcut->setContext(Qt::WindowShortcut);
    // Captures the button, not the slot, so a press after a page change fires the pad shown now.
    // The click below works the same way.
    connect(m_shortcut, &QShortcut::activated, this, [this] { m_bank.trigger(m_slot); });
    connect(this, &QAbstractButton::clicked, this, [this] { m_bank.trigger(m_slot); });
    setSlot(slot);
}

// Sets m_slot before anything else, since cart() reads through it further down. Slot 13 becomes
// position 1 on its page, which gives Ctrl+2 and the tooltip's "Pad 14".
void CartButton::setSlot(int slot)
{
    m_slot = slot;
    m_shortcut->setKey(QKeySequence(Qt::CTRL | keyCode(slot % 12)));
    setToolTip(QStringLiteral("Pad %1 (%2)")
                   .arg(slot + 1)
                   .arg(m_shortcut->key().toString(QKeySequence::NativeText)));
    setAccessibleName(QStringLiteral("Pad %1").arg(slot + 1));
    // Another pad now: its face shows as it is, without easing from the last one's.
    m_playing->snap(cart().isPlaying);
    update();
}

// Finds the largest font, from 15 down to 9 in steps of 0.5, at which the whole name fits. The
// half steps are exact in floating point, so 9 itself is still tried.
CartButton::Title CartButton::titleIn(const QRectF& content, qreal rowHeight) const
{
    const bool isLoaded = loaded();
    const qreal barRoom = isLoaded ? kBarRoom : 0;
    Title title;
    // Leaves 4 above and 4 below the name, plus the bar's room on a loaded pad: content 64 high
    // with a row of 12 leaves 64 - 12 - 8 - 7 = 37. A face too low for that gets a height of 0,
    // not a negative one.
    title.rect = QRectF(content.left(), content.top() + rowHeight + 4, content.width(),
                        std::max<qreal>(0, content.height() - rowHeight - 8 - barRoom));
    const QString text = isLoaded ? cart().name : QStringLiteral("EMPTY");
    for (qreal size = kTitleSize; size >= kSmallestTitleSize && !title.fitted; size -= 0.5) {
        title.font = RackFonts::system(size, QFont::ExtraBold);
        // Two tests are needed: fits() limits the name to two lines of the right width, and the
        // second checks that those lines also fit the height left on this face.
        title.fitted = fits(text, title.font, title.rect.width(), 2) &&
                       QFontMetricsF(title.font)
                               .boundingRect(title.rect, Qt::TextWordWrap | Qt::AlignHCenter, text)
                               .height() <= title.rect.height() + 1;
    }
    // When no size fitted, title.font is still the smallest one tried, and the cut is measured
    // with that font.
    title.shown = title.fitted ? text : cutToLines(text, title.font, title.rect.width(), 2);
    return title;
}

// Repeats the face, inset and row height that paintEvent uses. A change to any of them there has
// to be made here too, or the answer no longer matches the painted pad.
bool CartButton::nameFits() const
{
    const QRectF face = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const qreal inset = insetOf(face);
    return titleIn(face.adjusted(inset, inset, -inset, -inset),
                   QFontMetricsF(RackFonts::label(10, QFont::ExtraBold)).height())
        .fitted;
}

QSize CartButton::minimumSizeHint() const
{
    // Room for the top row, two lines of the name at its smallest and the colour bar.
    const QFont smallest = RackFonts::system(kSmallestTitleSize, QFont::ExtraBold);
    const qreal row = QFontMetricsF(RackFonts::label(10, QFont::ExtraBold)).height();
    // Adds up what titleIn takes away. With a row of 12 and a line spacing of 11 it is 16 + 12 + 8
    // + 7 + 22 = 65. The narrow inset is the right one to count as long as the face stays below
    // kNarrowFace in height.
    const qreal height =
        2 * (kMargin + kNarrowInset) + row + 8 + kBarRoom + 2 * QFontMetricsF(smallest).lineSpacing();
    return {80, std::max(64, int(std::ceil(height)))};
}

// The easing value runs between 0 for idle and 1 for playing, so halfway through the scale is
// 0.985.
qreal CartButton::faceScale() const
{
    return 1 - 0.03 * m_playing->value();
}

const Cart& CartButton::cart() const
{
    return m_bank.cart(m_slot);
}

QColor CartButton::color(int index)
{
    const SkinPalette& skin = Rack::current();
    // An index outside 0 … 5 comes only from an edited database; a negative one counts
    // from the end.
    switch (((index % 6) + 6) % 6) {
    case 0:
        return skin.amber;
    case 1:
        return skin.green;
    case 2:
        return skin.cyan;
    case 3:
        return skin.violet;
    case 4:
        return QColor(0xff, 0x4f, 0x9a); // pink
    default:
        return QColor(0x2c, 0xc4, 0xb4); // teal
    }
}

// A fade of 0.01 or less counts as none. Stored options that only play over, without a fade, yield
// no badge at all; a fade of 0.5 with ducking yields "FADE·DUCK".
std::optional<QString> CartButton::optionsBadge(const std::optional<CartOptions>& options)
{
    if (!options)
        return std::nullopt;
    QStringList parts;
    if (options->fadeIn > 0.01)
        parts << QStringLiteral("FADE");
    switch (options->over) {
    case CartOptions::Over::duck:
        parts << QStringLiteral("DUCK");
        break;
    case CartOptions::Over::sidechain:
        parts << QStringLiteral("SIDE");
        break;
    case CartOptions::Over::pause:
        parts << QStringLiteral("PAUSE");
        break;
    case CartOptions::Over::playOver:
        break;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("\u00B7"));
}

bool CartButton::loaded() const
{
    return !cart().path.isEmpty();
}

// The audition player is asked by path, not by slot, so two pads holding the same file both show
// as auditioning.
bool CartButton::auditioning() const
{
    return loaded() && m_cue.isPlaying(cart().path);
}

// Looks at each timer's own enabled flag only. The store's overall switch is not part of this
// answer; CartWallView::followTimers reads that one for the TIMERS key.
bool CartButton::hasTimer() const
{
    for (const CartTimer& timer : m_timers.timers())
        if (timer.slot == m_slot && timer.enabled)
            return true;
    return false;
}

std::optional<QString> CartButton::badge() const
{
    // Options stay stored for a pad that was cleared; an empty pad shows none.
    if (!loaded())
        return std::nullopt;
    const auto& stored = m_bank.padOptions();
    const auto it = stored.find(m_slot);
    return optionsBadge(it == stored.end() ? std::nullopt : std::optional<CartOptions>(it->second));
}

void CartButton::loadClean(const QString& path, bool keepName)
{
    m_loader.loadClean(m_slot, path, keepName);
}

// A cancelled picker returns an empty list and leaves the pad as it was. A new file brings its own
// name, hence keepName is false here, while the menu's cleaning of the file already loaded passes
// true.
void CartButton::chooseFile()
{
    const QStringList chosen = m_pickers.audioFiles(false);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    if (m_loader.cleanOnLoad())
        loadClean(chosen.first(), false);
    else
        m_loader.load(m_slot, chosen.first());
}

void CartButton::askRename()
{
    // The callback holds the slot and the loader instead of the button. If the page changes while
    // the sheet is open, the new name still goes to the pad the sheet was opened for.
    const int slot = m_slot;
    CartLoader* loader = &m_loader;
    PromptSheet::ask(window(), QStringLiteral("Rename pad %1").arg(slot + 1), QStringLiteral("Rename"),
                     cart().name, [loader, slot](const QString& name) { loader->rename(slot, name); });
}

// Builds the menu from the pad's state at this moment; it does not follow later changes, so a new
// one is made for each opening. An empty pad gets only the entries that need no file: loading, the
// cleaning switch, recording and timers.
QMenu* CartButton::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const int slot = m_slot;
    const bool isLoaded = loaded();
    const QString path = cart().path;
    menu->addAction(QStringLiteral("Load Audio\u2026"), this, &CartButton::chooseFile);
    if (isLoaded)
        menu->addAction(QStringLiteral("Remove Dead Air"), this, [this, path] { loadClean(path, true); });
    QAction* clean = menu->addAction(QStringLiteral("Remove Dead Air When Loading"));
    clean->setCheckable(true);
    clean->setChecked(m_loader.cleanOnLoad());
    // This is a setting of the loader, not of the pad, so it is the same in the menu of each pad
    // sharing that loader. Connected to triggered, which setChecked above does not emit.
    connect(clean, &QAction::triggered, this, [this] { m_loader.setCleanOnLoad(!m_loader.cleanOnLoad()); });
    if (isLoaded) {
        menu->addAction(auditioning() ? QStringLiteral("Stop Audition")
                                      : QStringLiteral("Audition in Headphones (not on air)"),
                        this, [this, path] { m_cue.toggle(path); });
        menu->addAction(QStringLiteral("Entry & Ducking\u2026"), this,
                        [this, slot] { Q_EMIT optionsRequested(slot); });
    }
    menu->addAction(QStringLiteral("Record Voice onto This Pad\u2026"), this,
                    [this, slot] { Q_EMIT recorderRequested(slot); });
    menu->addAction(QStringLiteral("Auto-Fire Timer\u2026"), this,
                    [this, slot] { Q_EMIT timersRequested(slot); });
    if (isLoaded) {
        menu->addAction(QStringLiteral("Rename\u2026"), this, &CartButton::askRename);
        menu->addAction(QStringLiteral("Change Colour"), this, [this, slot] { m_bank.cycleColor(slot); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Clear Pad"), this, [this, slot] { m_loader.clear(slot); });
    }
    return menu;
}

void CartButton::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu(this);
    menu->exec(event->globalPos());
    // exec returns once the menu has closed. Deletion waits for the event loop, so the menu is not
    // destroyed while its own events may still be in progress; without it each right-click would
    // leave one more menu as a child of the button.
    menu->deleteLater();
}

void CartButton::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    const Cart& pad = cart();
    const bool isLoaded = !pad.path.isEmpty();
    const bool playing = pad.isPlaying;
    const QColor tint = color(pad.color);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Tells the easing the current state before faceScale() reads its value, so painting is what
    // notices that a cart started or stopped.
    m_playing->follow(playing);
    if (const qreal scale = faceScale(); scale != 1) {
        // The whole pad scales about its centre; drawn at full size, its glow and shadow stay
        // the cached images of one shape while it eases.
        painter.translate(face.center());
        // Moving the centre to the origin first and back afterwards keeps it in place; scaling
        // alone would pull the pad towards the widget's top left corner.
        painter.scale(scale, scale);
        painter.translate(-face.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(face, kCorner, kCorner);

    // Painted before the clip is set, because glow and shadow lie outside the face and would be
    // cut away by it.
    if (playing)
        RackGlow::paint(painter, shape, alpha(tint, 0.9), 16);
    else
        RackGlow::paint(painter, shape, alpha(black, 0.45), 3, QPointF(0, 2));

    // Saved so that the clip can be dropped again for the outline. The scale and antialiasing were
    // set earlier and therefore survive the restore.
    painter.save();
    painter.setClipPath(shape);
    // The face by state: lit from the centre while playing, tinted steel when loaded, plain
    // steel when empty.
    if (playing) {
        // White at the centre turns into the pad's colour about halfway, some 70 out. Beyond 140
        // the last stop continues, so a large pad has no hard edge.
        QRadialGradient light(face.center(), 140);
        light.setFocalRadius(2);
        light.setColorAt(0, alpha(white, 0.95));
        light.setColorAt(0.5, tint);
        light.setColorAt(1, alpha(tint, 0.75));
        painter.fillPath(shape, light);
    } else {
        QLinearGradient steel(face.topLeft(), face.bottomLeft());
        steel.setColorAt(0, isLoaded ? skin.steel3 : skin.steel2);
        steel.setColorAt(1, isLoaded ? skin.steel1 : skin.steel0);
        painter.fillPath(shape, steel);
        if (isLoaded) {
            QRadialGradient glow(face.center(), 120);
            glow.setFocalRadius(4);
            glow.setColorAt(0, alpha(tint, 0.30));
            glow.setColorAt(1, alpha(tint, 0.08));
            painter.fillPath(shape, glow);
        }
    }
    QLinearGradient bevel(face.topLeft(), face.bottomLeft());
    bevel.setColorAt(0, alpha(white, 0.18));
    bevel.setColorAt(1, alpha(black, 0.5));
    painter.setPen(QPen(QBrush(bevel), 2));
    // A pen of 2 centred 1 inside the edge covers exactly the outer 2 of the face. The corner
    // radius shrinks by the same 1 to stay concentric.
    painter.drawRoundedRect(face.adjusted(1, 1, -1, -1), kCorner - 1, kCorner - 1);

    const qreal inset = insetOf(face);
    const QRectF content = face.adjusted(inset, inset, -inset, -inset);
    const QColor onPlaying = alpha(black, 0.55);

    // Top row: number and options badge on the left; audition, timer and the status dot on
    // the right.
    const QFont numberFont = RackFonts::label(10, QFont::ExtraBold);
    const QFontMetricsF numberMetrics(numberFont);
    const qreal rowHeight = numberMetrics.height();
    painter.setFont(numberFont);
    painter.setPen(playing ? onPlaying : skin.textDim);
    const QString number = QString::number(pad.id + 1);
    painter.drawText(QRectF(content.left(), content.top(), content.width(), rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, number);
    qreal left = content.left() + numberMetrics.horizontalAdvance(number) + 4;

    // `left` and `right` close in on each other as items are placed, and the badge gets what
    // remains. With content ending at 100, the dot starts at 93, the clock spans 79 to 89, the
    // headphones 64 to 75, and the badge must end by 60. An item that is not shown takes no room.
    qreal right = content.right();
    const qreal dot = 7;
    const QRectF dotRect(right - dot, content.top() + (rowHeight - dot) / 2, dot, dot);
    QPainterPath dotShape;
    dotShape.addEllipse(dotRect);
    const QColor dotColor = playing ? white : isLoaded ? tint : alpha(black, 0.5);
    if (skin.glow && isLoaded)
        RackGlow::paint(painter, dotShape, tint, 4);
    painter.fillPath(dotShape, dotColor);
    right = dotRect.left() - 4;
    if (hasTimer()) {
        const QRectF clock(right - 10, content.top() + (rowHeight - 10) / 2, 10, 10);
        RackGlyph::paint(painter, clock, RackGlyph::Kind::clock, playing ? onPlaying : skin.amber);
        right = clock.left() - 4;
    }
    if (auditioning()) {
        const QRectF phones(right - 11, content.top() + (rowHeight - 11) / 2, 11, 11);
        RackGlyph::paint(painter, phones, RackGlyph::Kind::headphones, skin.green);
        right = phones.left() - 4;
    }
    {
        if (const std::optional<QString> options = badge()) {
            const QFont badgeFont = RackFonts::label(8, QFont::ExtraBold);
            painter.setFont(badgeFont);
            painter.setPen(playing ? onPlaying : skin.cyan);
            const QFontMetricsF metrics(badgeFont);
            // On a narrow pad the icons can reach past the number, making right - left negative;
            // the width is then held at 0.
            painter.drawText(QRectF(left, content.top(), std::max<qreal>(0, right - left), rowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(*options, Qt::ElideRight, std::max<qreal>(0, right - left)));
        }
    }

    // The name, in two lines at most, shrinking before it is cut short.
    const Title title = titleIn(content, rowHeight);
    painter.setFont(title.font);
    painter.setPen(playing ? alpha(black, 0.8) : isLoaded ? skin.textPrimary : alpha(skin.textDim, 0.45));
    // titleIn accepts a name up to 1 higher than its rectangle, so clipping is turned off to keep
    // the edges of the letters.
    painter.drawText(title.rect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip, title.shown);

    if (isLoaded) {
        // Sits in the room titleIn kept free through kBarRoom, so the bar's height and that
        // constant belong together.
        const QRectF bar(face.left() + 18, content.bottom() - 3, face.width() - 36, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(playing ? alpha(black, 0.35) : alpha(tint, 0.85));
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }
    painter.restore();

    // Drawn after the restore because half of the pen lies outside the shape: with the clip still
    // set, the 2.5 line of a playing pad would lose its outer 1.25.
    const QPen outline = playing    ? QPen(alpha(white, 0.9), 2.5)
                         : isLoaded ? QPen(alpha(tint, 0.75), 1.5)
                                    : QPen(skin.hairline, 1.5);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace quorvane
