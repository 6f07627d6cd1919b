/*
 * Edits which track types are announced by title and which text stands in for the others, and
 * shows what is on air. Each edit copies the hub's current configuration, changes one value and
 * hands the whole back, so no settings are kept here. Changes of the configuration and of the
 * current track both lead to refresh(), which redraws the toggles, the fallback text and the
 * preview together.
 */
#include "ui/screens/streaming/MetadataSection.h"

#include "playout/NowPlayingCenter.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/FormRows.h"
#include "ui/toolkit/Rack.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

using namespace formrows;

MetadataSection::MetadataSection(StreamingHub& hub, NowPlayingCenter& center, QWidget* parent)
    : RackPanel("Metadata Sent to Servers", Rack::current().violet, true, 10, parent), m_hub(hub),
      m_center(center)
{
    setObjectName("metadataSection");
    const SkinPalette& skin = Rack::current();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        caption("Announce the title for these asset types. Anything else (jingles, themes, beds\u2026) "
                "sends the fallback text instead, so listeners don't see \u201CStation ID 3\u201D.",
                skin.textDim, body));
    // Three a line: six in one line do not fit the screen's narrowest third column.
    auto* toggles = new QGridLayout;
    toggles->setHorizontalSpacing(16);
    toggles->setVerticalSpacing(6);
    // typeToggle() finds a box by the numeric value of its type, so kAllTrackTypes must list the
    // types in the order of their values, starting at 0 and without gaps.
    for (TrackType type : kAllTrackTypes) {
        QCheckBox* box = toggle(label(type), skin.violet, body);
        connect(box, &QCheckBox::toggled, this, [this, type](bool on) {
            // Reads the configuration at the time of the click; a copy taken while building would
            // undo later changes made elsewhere.
            StreamingConfig next = m_hub.config();
            next.announcedTypes = toggled(next.announcedTypes, type, on);
            m_hub.setConfig(next);
        });
        // Taken before the box is added, so it counts from 0: the fifth toggle has place 4 and
        // goes to row 1, column 1.
        const int place = int(m_toggles.size());
        m_toggles.push_back(box);
        toggles->addWidget(box, place / 3, place % 3);
    }
    // Column 3 holds no toggle; it takes up the spare width so that the three columns stay
    // together on the left.
    toggles->setColumnStretch(3, 1);
    column->addLayout(toggles);

    m_fallback = field("Empty = station name", body);
    // textEdited() leaves out the setText() in refresh(), so only typing reaches the hub.
    connect(m_fallback, &QLineEdit::textEdited, this, [this](const QString& text) {
        StreamingConfig next = m_hub.config();
        next.fallbackText = text;
        m_hub.setConfig(next);
    });
    auto* fallbackRow = new QHBoxLayout;
    QLabel* fallbackLabel = labelCell("Fallback text", body);
    fallbackLabel->setBuddy(m_fallback);
    fallbackRow->addWidget(fallbackLabel);
    fallbackRow->addWidget(m_fallback, 1);
    column->addLayout(fallbackRow);

    m_preview = new QLabel(body);
    setTextColor(m_preview, skin.amber);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(labelCell("On air now", body));
    previewRow->addWidget(m_preview, 1);
    column->addLayout(previewRow);
    setContent(body);

    connect(&m_hub, &StreamingHub::configChanged, this, &MetadataSection::refresh);
    connect(&m_center, &NowPlayingCenter::currentChanged, this, &MetadataSection::refresh);
    refresh();
    // Named so that tests can find them.
    m_fallback->setObjectName(QStringLiteral("fallbackField"));
    m_preview->setObjectName(QStringLiteral("previewLabel"));
}

// Works on its own copy of the list and returns it. Switching on a type already listed adds no
// second entry, and switching off removes repeated ones too; other entries keep their order, even
// those that match no type here.
QStringList MetadataSection::toggled(QStringList announced, TrackType type, bool on)
{
    const QString raw = rawValue(type);
    if (on) {
        if (!announced.contains(raw))
            announced.append(raw);
    } else {
        announced.removeAll(raw);
    }
    return announced;
}

// The title decides: without one the result is a dash, even if there is an artist. With both it
// reads "Artist - Title".
QString MetadataSection::preview(const QString& title, const QString& artist)
{
    if (title.isEmpty())
        return QStringLiteral("\u2014");
    return artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title;
}

QCheckBox* MetadataSection::typeToggle(TrackType type) const
{
    return m_toggles[size_t(type)];
}

void MetadataSection::refresh()
{
    const StreamingConfig& config = m_hub.config();
    for (TrackType type : kAllTrackTypes) {
        QCheckBox* box = typeToggle(type);
        // Without the block, setChecked() would run the toggle's handler and replace the hub's
        // configuration in the middle of this loop, while `config` still refers to it.
        const QSignalBlocker block(box);
        box->setChecked(config.announcedTypes.contains(rawValue(type)));
    }
    // Leaves the field alone while the operator is in it, so the cursor does not jump during
    // typing.
    if (!m_fallback->hasFocus() && m_fallback->text() != config.fallbackText)
        m_fallback->setText(config.fallbackText);
    const NowPlayingInfo& now = m_center.current();
    m_preview->setText(preview(now.title, now.artist));
}

} // namespace quorvane
