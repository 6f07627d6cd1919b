/*
 * Builds the widgets the recorder panels have in common and runs the preview, the pad loading and
 * the input meter behind them. The build functions fill the member pointers, so playPreview() and
 * loadOntoCart() may run only after buildTakeRow() and buildFXSwitch(). Both read the switch and
 * the production at the press and hand TakeActions a callback for the final file. Showing the
 * panel starts the meter; hiding it, or a panel's destructor, goes through leave(), which stops it
 * again.
 */
#include "ui/screens/studio/TakePanel.h"

#include "core/Clock.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VerticalScroll.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/ToggleTextFit.h"
#include "voice/InputMeter.h"
#include "voice/MicRecorder.h"
#include "voice/VoiceMonitor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kInset = 4;
} // namespace

TakePanel::TakePanel(const StationStores& stores, Naming naming, QWidget* parent)
    : QWidget(parent), m_stores(stores), m_actions(stores), m_preview(&stores.soundServer),
      m_naming(std::move(naming))
{}

// Nests the layouts: the rack panel fills this widget, and the scrolled column inside it holds the
// sections. Call it once, since a widget takes one layout.
QVBoxLayout* TakePanel::buildColumn(const QString& title, const QColor& accent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* panel = new RackPanel(title, accent, true, 10);
    RackEnvironment::setPanelFill(panel, true);
    auto* column = new QWidget;
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(10);
    panel->setContent(verticalScroll(column));
    outer->addWidget(panel);
    return sections;
}

QHBoxLayout* TakePanel::buildTakeRow(QWidget* row)
{
    const SkinPalette& skin = Rack::current();
    auto* take = StudioLabels::row(row, 8);
    m_previewKey = StudioLabels::key(QStringLiteral("Preview"), skin.green, false);
    RackButtonStyle::setLabel(m_previewKey, RackGlyph::Kind::play, m_previewKey->text());
    connect(m_previewKey, &QPushButton::clicked, this, &TakePanel::playPreview);
    m_stopKey = StudioLabels::key(QString(), skin.amber, false);
    m_stopKey->setObjectName(QStringLiteral("takeStopButton"));
    RackButtonStyle::setLabel(m_stopKey, RackGlyph::Kind::stop, QString());
    // The key shows a glyph without text, so a screen reader needs this name to read out.
    m_stopKey->setAccessibleName(QStringLiteral("Stop preview"));
    connect(m_stopKey, &QPushButton::clicked, this, [this] { m_preview.stop(); });
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(m_name->placeholderText());
    take->addWidget(m_previewKey);
    take->addWidget(m_stopKey);
    take->addWidget(m_name, 1);
    return take;
}

QCheckBox* TakePanel::buildFXSwitch(const QString& text)
{
    m_useFX = new QCheckBox(text);
    m_useFX->setChecked(true);
    RackToggleStyle::apply(m_useFX, Rack::current().amber);
    // The panel is half the window: in the smallest one the long label shrinks a little.
    fitToggleText(m_useFX);
    return m_useFX;
}

QWidget* TakePanel::buildFileRow(QPushButton* file)
{
    const SkinPalette& skin = Rack::current();
    auto* row = new QWidget;
    auto* keys = StudioLabels::row(row, 8);
    m_load = new LoadToCartMenu(m_stores.carts);
    connect(m_load, &LoadToCartMenu::padChosen, this, &TakePanel::loadOntoCart);
    m_discard = StudioLabels::key(QString(), skin.red, false);
    m_discard->setObjectName(QStringLiteral("discardButton"));
    RackButtonStyle::setLabel(m_discard, RackGlyph::Kind::trash, QStringLiteral("Discard"));
    connect(m_discard, &QPushButton::clicked, this, [this] {
        m_actions.discard(m_preview);
        m_name->clear();
    });
    // Adding `file` to this row's layout moves it under the row, which then owns it.
    keys->addWidget(file);
    keys->addWidget(m_load);
    keys->addWidget(m_discard);
    keys->addStretch(1);
    return row;
}

QLabel* TakePanel::buildStatusLine()
{
    m_status = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), Rack::current().textDim);
    m_status->setWordWrap(true);
    return m_status;
}

void TakePanel::playPreview()
{
    // The answer may come after the panel is deleted; the QPointer is null by then, and the
    // preview player has gone with the panel.
    QPointer<TakePanel> self(this);
    m_actions.withFinalFile(m_useFX->isChecked(), takeProduction(), [self](const QString& file) {
        if (self)
            self->m_preview.play(file);
    });
}

void TakePanel::loadOntoCart(int slot)
{
    m_preview.stop();
    // The name is settled at the press, so a default name carries that moment and not the one when
    // processing ends.
    const QString name =
        TakeActions::resolvedName(m_name->text(), m_naming.padPrefix, toDateTime(now()), m_naming.withDate);
    QPointer<TakePanel> self(this);
    // m_stores dies with the panel, so the callback takes a copy that refers to the same stores
    // and can finish the loading without the panel. `self` serves just to clear the name field.
    const StationStores stores = m_stores;
    // Without a finished take this returns false and the callback does not run.
    m_actions.withFinalFile(m_useFX->isChecked(), takeProduction(),
                            [stores, self, slot, name](const QString& file) {
                                // A pad that cannot read the file keeps its name; the take stays.
                                if (!TakeActions::loadOntoPad(stores.carts, slot, file, name))
                                    return;
                                if (self)
                                    self->m_name->clear();
                                TakeActions::finish(stores.takeFinisher, stores.recorder);
                            });
}

void TakePanel::showEvent(QShowEvent* event)
{
    // The flag pairs one start with one stop, even when several show events come in a row.
    if (!m_meterOn) {
        m_meterOn = true;
        m_stores.inputMeter.start();
    }
    QWidget::showEvent(event);
}

void TakePanel::hideEvent(QHideEvent* event)
{
    leave();
    QWidget::hideEvent(event);
}

void TakePanel::leave()
{
    // A second call, such as the destructor's after a hide event, ends here, so the meter is not
    // stopped twice for one start.
    if (!m_meterOn)
        return;
    m_meterOn = false;
    m_stores.inputMeter.stop();
    m_preview.stop();
    // A take that is being recorded goes on, and so does the monitor the presenter hears it on.
    if (m_naming.stopsMonitorOnLeave && m_stores.recorder.mode() != MicRecorder::Mode::recording)
        m_stores.voiceMonitor.stop(QString());
}

} // namespace quorvane
