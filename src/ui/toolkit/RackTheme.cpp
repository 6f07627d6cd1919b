/*
 * Turns a SkinPalette into the two things Qt's own controls read, a QPalette and a style sheet,
 * and puts them on the application. At start-up the proxy style goes in first, then the palette
 * and sheet of the current skin, then the focus ring. From then on the rack's notifier drives the
 * refresh, and each skin change regenerates palette and sheet from scratch. One subtree can also
 * be given a sheet of its own in another accent. Nothing is cached here, so the record from
 * Rack::current() is the sole source of the colours.
 */
#include "ui/toolkit/RackTheme.h"

#include "ui/toolkit/IndicatorImages.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFocusRing.h"
#include "ui/toolkit/RackStyle.h"

#include <QApplication>
#include <QWidget>

namespace quorvane {

namespace {

// Writes a colour as style sheet text, with alpha as a fraction of three decimals. A white
// hairline at 0.06 becomes rgba(255, 255, 255, 0.060). QString::arg formats numbers in the C
// locale here, so the decimal separator stays a point in every user language and cannot be taken
// for another comma.
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 3);
}

// Shared by start-up and the skin change handler, so both give the same result. Palette and sheet
// come from one record and have to change together, or controls would mix two skins.
void applyCurrent(QApplication& app)
{
    const SkinPalette& skin = Rack::current();
    app.setPalette(RackTheme::palette(skin));
    app.setStyleSheet(RackTheme::styleSheet(skin, skin.amber));
}

} // namespace

QPalette RackTheme::palette(const SkinPalette& s)
{
    QPalette p;
    // Active and Inactive get identical colours, so a window that loses focus keeps its look.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, s.steel1);
        p.setColor(group, QPalette::WindowText, s.textPrimary);
        p.setColor(group, QPalette::Base, s.steel0);
        p.setColor(group, QPalette::AlternateBase, s.steel1);
        p.setColor(group, QPalette::Text, s.textPrimary);
        p.setColor(group, QPalette::PlaceholderText, s.textDim);
        p.setColor(group, QPalette::Button, s.steel2);
        p.setColor(group, QPalette::ButtonText, s.textPrimary);
        p.setColor(group, QPalette::BrightText, s.red);
        p.setColor(group, QPalette::Highlight, s.amber);
        // Selected text takes the darkest steel because the highlight behind it is the full amber.
        // The sheet differs: its selections are translucent and keep the normal text colour.
        p.setColor(group, QPalette::HighlightedText, s.steel0);
        p.setColor(group, QPalette::ToolTipBase, s.steel2);
        p.setColor(group, QPalette::ToolTipText, s.textPrimary);
        p.setColor(group, QPalette::Link, s.cyan);
        p.setColor(group, QPalette::Light, s.steel3);
        p.setColor(group, QPalette::Midlight, s.steel2);
        p.setColor(group, QPalette::Mid, s.steel1);
        p.setColor(group, QPalette::Dark, s.steel0);
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled is filled separately and only for these three text roles and the three surfaces
    // below. Dim text is what marks a control as off.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, s.textDim);
    p.setColor(QPalette::Disabled, QPalette::Window, s.steel1);
    p.setColor(QPalette::Disabled, QPalette::Base, s.steel0);
    // One step darker than the enabled button's steel2 and equal to the disabled window colour, so
    // a disabled button sinks into its background.
    p.setColor(QPalette::Disabled, QPalette::Button, s.steel1);
    return p;
}

QString RackTheme::styleSheet(const SkinPalette& s, const QColor& tint)
{
    // The accent at 35 percent lets the field show through, so selected text can stay in the
    // ordinary text colour whatever tint is passed. The copy keeps the tint itself opaque for the
    // focus frames.
    QColor selection = tint;
    selection.setAlphaF(0.35);
    // Small controls cap the corner at 6 pixels and drop any fraction: a skin radius of 10 gives
    // 6, a radius of 2 stays 2.
    const int r = int(std::min<qreal>(s.radius, 6));
    // The sheet is a template whose @ words are filled in below. A word may run straight into its
    // unit, as in @rpx, which becomes 6px when r is 6. Later rules refine earlier ones for the
    // same control, such as the extra right padding that keeps a combo box's text clear of its 18
    // pixel arrow area.
    QString q = QStringLiteral(
        "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QTimeEdit, QDateEdit, QDateTimeEdit, "
        "QPlainTextEdit, QTextEdit {"
        " background: @steel0; color: @text; border: 1px solid @hairline; border-radius: @rpx;"
        " padding: 3px 6px; selection-background-color: @selection; selection-color: @text; }"
        "QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QPlainTextEdit:focus, "
        "QTextEdit:focus {"
        " border: 1px solid @tint; }"
        "QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled { color: @dim; }"
        // The pickers' and steppers' arrows are images drawn in the skin's colours: dim, in
        // the accent under the pointer or while the list is open, faint while they are off.
        "QComboBox { padding-right: 22px; }"
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none;"
        " width: 18px; }"
        "QComboBox::down-arrow { image: url(@downDim); width: @awpx; height: @ahpx; }"
        "QComboBox::down-arrow:on, QComboBox::down-arrow:hover { image: url(@downTint); }"
        "QComboBox::down-arrow:disabled { image: url(@downOff); }"
        "QAbstractSpinBox { padding-right: 20px; }"
        "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 18px;"
        " border: none; border-left: 1px solid @hairline; background: @steel1; }"
        "QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: @rpx; }"
        "QAbstractSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: @rpx;"
        " border-top: 1px solid @hairline; }"
        "QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background: @steel2; }"
        "QAbstractSpinBox::up-arrow { image: url(@upDim); width: @awpx; height: @ahpx; }"
        "QAbstractSpinBox::down-arrow { image: url(@downDim); width: @awpx; height: @ahpx; }"
        "QAbstractSpinBox::up-arrow:hover { image: url(@upTint); }"
        "QAbstractSpinBox::down-arrow:hover { image: url(@downTint); }"
        "QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url(@upOff); }"
        "QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: url(@downOff); }"
        "QComboBox QAbstractItemView, QListView, QTreeView, QTableView {"
        " background: @steel0; color: @text; border: 1px solid @hairline;"
        " selection-background-color: @selection; selection-color: @text; outline: 0; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }"
        "QScrollBar::handle { background: @steel3; border-radius: 4px; min-height: 24px; min-width: 24px; "
        "margin: 1px; }"
        "QScrollBar::handle:hover { background: @dim; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
        "QMenu { background: @steel1; color: @text; border: 1px solid @hairline; padding: 4px; }"
        "QMenu::item { padding: 4px 18px; border-radius: 3px; }"
        "QMenu::item:selected { background: @selection; }"
        "QMenu::item:disabled { color: @dim; }"
        "QMenu::separator { height: 1px; background: @hairline; margin: 4px 6px; }"
        "QDialog, QMessageBox, QFileDialog { background: @steel1; color: @text; }"
        "QToolTip { background: @steel2; color: @text; border: 1px solid @hairline; }"
        "QHeaderView::section { background: @steel2; color: @dim; border: none; padding: 3px 6px; }");
    using Arrow = IndicatorImages::Arrow;
    // The faintest arrow uses steel3, darker than the dim text colour. Spin boxes show it also in
    // the :off state, when the value can go no further that way.
    const QColor off = s.steel3;
    q.replace(QLatin1String("@downDim"), IndicatorImages::path(Arrow::down, s.textDim))
        .replace(QLatin1String("@downTint"), IndicatorImages::path(Arrow::down, tint))
        .replace(QLatin1String("@downOff"), IndicatorImages::path(Arrow::down, off))
        .replace(QLatin1String("@upDim"), IndicatorImages::path(Arrow::up, s.textDim))
        .replace(QLatin1String("@upTint"), IndicatorImages::path(Arrow::up, tint))
        .replace(QLatin1String("@upOff"), IndicatorImages::path(Arrow::up, off))
        .replace(QLatin1String("@aw"), QString::number(IndicatorImages::kWidth))
        .replace(QLatin1String("@ah"), QString::number(IndicatorImages::kHeight));
    // Replacement is plain text and case sensitive, so @dim does not touch @downDim. No word in
    // the template is the beginning of another. A new one such as @textSoft would be broken by the
    // @text step unless it were replaced before it.
    q.replace(QLatin1String("@steel0"), css(s.steel0))
        .replace(QLatin1String("@steel1"), css(s.steel1))
        .replace(QLatin1String("@steel2"), css(s.steel2))
        .replace(QLatin1String("@steel3"), css(s.steel3))
        .replace(QLatin1String("@hairline"), css(s.hairline))
        .replace(QLatin1String("@text"), css(s.textPrimary))
        .replace(QLatin1String("@dim"), css(s.textDim))
        .replace(QLatin1String("@selection"), css(selection))
        .replace(QLatin1String("@tint"), css(tint))
        .replace(QLatin1String("@r"), QString::number(r));
    return q;
}

void RackTheme::apply(QApplication& app)
{
    // The application takes ownership of the style. It goes in before the palette and sheet so
    // that both are laid over it.
    app.setStyle(new RackStyle);
    applyCurrent(app);
    RackFocusRing::install();
    // The application is the connection's context, so the link ends with it and the captured
    // reference cannot outlive it. Every call adds another connection, so one call per application
    // is enough.
    QObject::connect(&Rack::notifier(), &Rack::skinChanged, &app, [&app] { applyCurrent(app); });
}

void RackTheme::rackTinted(QWidget* subtree, const QColor& tint)
{
    // This replaces any sheet the widget had. A widget's own sheet wins over the application's
    // where they conflict, so the tint displaces amber for the widget and its descendants. The
    // text is fixed when it is set, from the skin in force at that moment; call again to take up
    // another skin.
    subtree->setStyleSheet(styleSheet(Rack::current(), tint));
}

} // namespace quorvane
