/*
 * Builds the editor for one pad's options and keeps what it shows in step with the copy being
 * edited. Each option control writes its value into m_options and calls refresh(), which sets the
 * controls, texts and height again from that copy. load() fills the copy from the bank when the
 * sheet is shown, and save() is the one step that writes it back. refresh() reaches the widgets
 * through member pointers, so it may run only after the constructor has built them all.
 */
#include "ui/screens/carts/CartOptionsSheet.h"

#include "carts/CartBank.h"
#include "ui/screens/carts/CartMusicChoice.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

constexpr int kWidth = 520;
constexpr int kMargin = 20;
/// The level slider's steps per unit: fine enough to move as if continuous.
constexpr int kLevelSteps = 10000;
// The ends of the slider, as levels: 0.05 is step 500 and 0.8 is step 8000. They bound only what
// the slider can set; a stored level outside them is left alone.
constexpr float kLowestLevel = 0.05f;
constexpr float kHighestLevel = 0.8f;

struct Choice {
    CartOptions::Over over;
    const char* caption;
};

// The order matters twice: musicChoices() promises it to callers, and refresh() pairs kChoices[i]
// with m_choices[i]. The captions are read as UTF-8, which the curly apostrophe needs.
constexpr Choice kChoices[] = {
    {CartOptions::Over::playOver, "Play over the music (no ducking)"},
    {CartOptions::Over::duck, "Duck the music"},
    {CartOptions::Over::sidechain, "Side-chain the music (follows the cart\u2019s voice)"},
    {CartOptions::Over::pause, "Stop the music, then continue it after"},
};

} // namespace

// One static list serves both the constructor, which makes a key for each value, and refresh(),
// which matches key i with value i.
const std::vector<double>& CartOptionsSheet::fadeValues()
{
    static const std::vector<double> values{0, 0.5, 1, 2, 3};
    return values;
}

// Slots count from 0 and pads from 1: slot 0 named "jingle" gives "PAD 1 · JINGLE". The number is
// filled in before the name is joined on, so a "%1" inside a name is shown as typed.
QString CartOptionsSheet::title(int slot, const QString& name)
{
    return QStringLiteral("PAD %1 \u00B7 ").arg(slot + 1) +
           (name.isEmpty() ? QStringLiteral("EMPTY") : name.toUpper());
}

QString CartOptionsSheet::fadeTitle(double seconds)
{
    return seconds == 0 ? QStringLiteral("CUT") : QString::asprintf("FADE %.1gs", seconds);
}

QString CartOptionsSheet::levelText(float level)
{
    return QString::number(std::lround(double(level) * 100)) + QLatin1Char('%');
}

// Play over and duck have no text, and refresh() hides the label for an empty one. The switch has
// no default label, so a compiler that checks enum switches can point out a value added later.
QString CartOptionsSheet::explanation(CartOptions::Over over)
{
    switch (over) {
    case CartOptions::Over::pause:
        return QStringLiteral(
            "The song holds where it is and carries on from the same spot when the cart ends.");
    case CartOptions::Over::sidechain:
        return QStringLiteral(
            "The music dips and the voice frequencies are carved out only while the cart is loud "
            "\u2014 like talking over it on the live mic.");
    case CartOptions::Over::playOver:
    case CartOptions::Over::duck:
        break;
    }
    return {};
}

CartOptionsSheet::CartOptionsSheet(CartBank& bank, int slot, std::function<void()> onClose, QWidget* parent)
    : RackSheet(std::move(onClose), parent), m_bank(bank), m_slot(slot)
{
    const SkinPalette& skin = Rack::current();
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(14);

    m_title = StudioLabels::text(QString(), RackFonts::label(14, QFont::Black), skin.textPrimary);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    column->addWidget(m_title);

    column->addWidget(
        StudioLabels::text(QStringLiteral("ENTERS"), RackFonts::label(10, QFont::Black), skin.cyan));
    auto* fades = new QWidget;
    auto* fadeItems = StudioLabels::row(fades, 5);
    for (const double value : fadeValues()) {
        auto* key = new DAWButton(fadeTitle(value), false, skin.cyan);
        connect(key, &QAbstractButton::clicked, this, [this, value] {
            m_options.fadeIn = value;
            refresh();
        });
        fadeItems->addWidget(key);
        // Pushed in the order of fadeValues(), because refresh() uses one index for both lists.
        m_fadeKeys.push_back(key);
    }
    fadeItems->addStretch(1);
    column->addWidget(fades);

    column->addWidget(StudioLabels::text(QStringLiteral("WHILE IT PLAYS, THE MUSIC\u2026"),
                                         RackFonts::label(10, QFont::Black), skin.amber));
    auto* choices = new QWidget;
    auto* choiceItems = new QVBoxLayout(choices);
    choiceItems->setContentsMargins(0, 0, 0, 0);
    choiceItems->setSpacing(6);
    for (const Choice& c : kChoices) {
        auto* choice = new CartMusicChoice(QString::fromUtf8(c.caption));
        const CartOptions::Over over = c.over;
        connect(choice, &QAbstractButton::clicked, this, [this, over] {
            m_options.over = over;
            refresh();
        });
        choiceItems->addWidget(choice);
        m_choices.push_back(choice);
    }
    column->addWidget(choices);
    column->addWidget(buildLevelRow());

    m_explanation = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), skin.textDim);
    m_explanation->setObjectName(QStringLiteral("explanationLabel"));
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);

    auto* bottom = new QWidget;
    auto* bottomItems = StudioLabels::row(bottom, 8);
    m_cancel = StudioLabels::key(QStringLiteral("Cancel"), skin.amber, false);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Without auto-default, Return goes to Save, the dialog's default button, even while Cancel
    // has the focus.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CartOptionsSheet::runClose);
    m_save = StudioLabels::key(QStringLiteral("Save"), skin.green, true);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &CartOptionsSheet::save);
    bottomItems->addWidget(m_cancel);
    bottomItems->addStretch(1);
    bottomItems->addWidget(m_save);
    column->addWidget(bottom);

    // The title follows a rename while the sheet is open; the copy being edited does not
    // follow the bank.
    connect(&bank, &CartBank::cartChanged, this, [this](int changed) {
        if (changed == m_slot)
            refresh();
    });
    // Every widget exists from here on. This first pass shows default options; the pad's own come
    // with load() when the sheet is shown.
    refresh();
}

// The row is also kept in m_levelRow, so that refresh() can hide it whole, caption and percentage
// included, when the music is not ducked.
QWidget* CartOptionsSheet::buildLevelRow()
{
    const SkinPalette& skin = Rack::current();
    m_levelRow = new QWidget;
    m_levelRow->setObjectName(QStringLiteral("levelRow"));
    auto* items = StudioLabels::row(m_levelRow, 8);
    items->addWidget(StudioLabels::text(QStringLiteral("Music level"), RackFonts::system(12, QFont::Normal),
                                        skin.textDim));
    m_level = new QSlider(Qt::Horizontal);
    m_level->setObjectName(QStringLiteral("levelSlider"));
    m_level->setRange(int(std::lround(kLowestLevel * kLevelSteps)),
                      int(std::lround(kHighestLevel * kLevelSteps)));
    RackTheme::rackTinted(m_level, skin.amber);
    // Connected only after setRange(), which moves a new slider from 0 to 500 and would signal
    // that. The handler would then overwrite the level and call refresh() before the labels it
    // needs exist.
    connect(m_level, &QSlider::valueChanged, this, [this](int steps) {
        // Step 3050 becomes 0.305, and refresh() rounds that back to 3050, so the slider does not
        // creep under the operator's hand.
        m_options.duckLevel = float(steps) / kLevelSteps;
        refresh();
    });
    items->addWidget(m_level, 1);
    m_levelText = StudioLabels::text(QString(), RackFonts::label(11, QFont::DemiBold), skin.textPrimary);
    m_levelText->setObjectName(QStringLiteral("levelLabel"));
    // A fixed width keeps the slider from changing length as the text goes from "5%" to "80%".
    m_levelText->setFixedWidth(44);
    m_levelText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    items->addWidget(m_levelText);
    return m_levelRow;
}

void CartOptionsSheet::load()
{
    const auto& stored = m_bank.padOptions();
    const auto it = stored.find(m_slot);
    // Replaces the whole copy, so edits that were not saved are gone after this.
    m_options = it != stored.end() ? it->second : CartOptions{};
    refresh();
}

void CartOptionsSheet::save()
{
    // Stored before closing, since the close callback belongs to the sheet's owner and may end the
    // sheet.
    m_bank.setOptions(m_options, m_slot);
    runClose();
}

void CartOptionsSheet::showEvent(QShowEvent* event)
{
    // Loading first means the copy, the texts and the height are settled before the base class
    // handles the event.
    load();
    RackSheet::showEvent(event);
}

void CartOptionsSheet::refresh()
{
    m_title->setText(title(m_slot, m_bank.cart(m_slot).name));
    const auto& values = fadeValues();
    // A tolerance stands in for exact equality. The values lie at least 0.5 apart, so at most one
    // key lights; a stored fade of 1.5 lights none and stays as it is.
    for (size_t i = 0; i < values.size(); ++i)
        m_fadeKeys[i]->setOn(std::abs(m_options.fadeIn - values[i]) < 0.01);
    for (size_t i = 0; i < m_choices.size(); ++i)
        m_choices[i]->setLit(kChoices[i].over == m_options.over);

    m_levelRow->setVisible(m_options.over == CartOptions::Over::duck);
    {
        // A level from an edited file outside the slider's reach is shown at the end and
        // kept until the slider is moved.
        const QSignalBlocker quiet(m_level);
        // A level of 0.9 asks for step 9000 and the slider stops at 8000. With its signal let
        // through, the handler would write 0.8 into the copy; blocked, the copy keeps 0.9 and the
        // label reads "90%".
        m_level->setValue(int(std::lround(double(m_options.duckLevel) * kLevelSteps)));
    }
    m_levelText->setText(levelText(m_options.duckLevel));
    const QString text = explanation(m_options.over);
    m_explanation->setText(text);
    m_explanation->setVisible(!text.isEmpty());
    // The sheet is as tall as what it shows.
    layout()->activate();
    // The wrapped explanation makes the height depend on the width, so it is asked for at the
    // sheet's fixed width. Hidden rows take no room, which is why the layout is activated first.
    const int tall = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth)
                                                   : layout()->totalSizeHint().height();
    // setFixedHeight() sets the least and the greatest height together, so both are compared, and
    // a refresh that changes nothing visible leaves the geometry alone.
    if (minimumHeight() != tall || maximumHeight() != tall)
        setFixedHeight(tall);
}

} // namespace quorvane
