/*
 * Edits a float that lives elsewhere, through a getter and a setter. Moving the handle turns its
 * step into a value, hands that to the setter and reads the readout back through the getter.
 * refresh() goes the other way, from value to handle, with the slider's signal blocked so that
 * showing a value does not write it.
 */
#include "ui/screens/studio/FXSlider.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kLabelWidth = 96;
constexpr int kReadoutWidth = 62;

// Builds the caption and the readout alike. Fixed widths keep the slider's ends in place while the
// number changes, and line up sliders stacked in a column.
QLabel* text(const QString& s, const QFont& font, const QColor& ink, int width, Qt::Alignment align)
{
    auto* label = new QLabel(s);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ink);
    label->setPalette(p);
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

} // namespace

QString FXSlider::readout(float v, const QString& unit, int decimals, bool percent)
{
    if (percent)
        return QString::number(std::lround(double(v) * 100)) + QLatin1Char('%');
    // The number is rounded here, halves away from zero, rather than by printf's rounding to
    // even: 2.5 s reads "3 s", as the talk-over uses it.
    const double scale = std::pow(10.0, decimals);
    // For 0.25 at one decimal, 2.5 rounds to 3 and the result is 0.3. A value of -0.04 becomes
    // negative zero, which equals 0 and is replaced below.
    double shown = std::round(double(v) * scale) / scale;
    if (shown == 0)
        shown = 0; // no "-0"
    QString number = QString::asprintf("%.*f", decimals, shown);
    // Tests the rounded number, so 0.04 dB at one decimal reads "0.0 dB" without a plus.
    if (unit == QLatin1String("dB") && shown > 0)
        number.prepend(QLatin1Char('+'));
    return number + QLatin1Char(' ') + unit;
}

FXSlider::FXSlider(const QString& label, std::function<float()> get, std::function<void(float)> set,
                   FaderRange range, const QString& unit, int decimals, bool percent, QWidget* parent)
    : QWidget(parent), m_get(std::move(get)), m_set(std::move(set)), m_range(range), m_unit(unit),
      m_decimals(decimals), m_percent(percent)
{
    const SkinPalette& skin = Rack::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(text(label, RackFonts::label(11, QFont::Bold), skin.textDim, kLabelWidth, Qt::AlignLeft));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setRange(0, kSteps);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setAccessibleName(label);
    RackTheme::rackTinted(m_slider, skin.amber);
    // No reset gesture: a double-click is not a second press.
    m_slider->installEventFilter(this);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        // Over a range of 0 to 10, step 2500 gives 2.5. The clamp keeps float rounding from
        // passing the ends.
        const float v = m_range.lower + (m_range.upper - m_range.lower) * float(step) / kSteps;
        m_set(std::clamp(v, m_range.lower, m_range.upper));
        // Comes after the setter because the text is read through the getter; it shows what the
        // owner now reports.
        m_readout->setText(readoutText());
    });
    row->addWidget(m_slider, 1);
    m_readout = text(QString(), RackFonts::label(10, QFont::DemiBold), skin.textPrimary, kReadoutWidth,
                     Qt::AlignRight);
    row->addWidget(m_readout);
    refresh();
}

QString FXSlider::readoutText() const
{
    return readout(m_get(), m_unit, m_decimals, m_percent);
}

void FXSlider::refresh()
{
    const float span = m_range.upper - m_range.lower;
    // An empty range puts the handle at the left end instead of dividing by zero. A value outside
    // the range moves the handle only to the nearest end, while the readout shows it as it is.
    const float p = span > 0 ? (m_get() - m_range.lower) / span : 0;
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(std::clamp(p, 0.0f, 1.0f) * kSteps)));
    }
    m_readout->setText(readoutText());
}

bool FXSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane
