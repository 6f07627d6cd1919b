/*
 * Edits the export settings held by the streaming hub and shows how the writes went. A change in a
 * control goes through edit(), which copies the hub's configuration, alters the copy and hands it
 * back; the hub's signals lead to refresh(), which fills the controls from the hub again. The
 * section keeps no settings of its own, so the hub's value is what counts after each commit.
 * Because refresh() writes to the same controls that call edit(), it has to do so without setting
 * off their edit handlers.
 */
#include "ui/screens/streaming/ExportSection.h"

#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/FormRows.h"
#include "ui/toolkit/FileDialogPickers.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvane {

using namespace formrows;

namespace {

// Writes and reads the port in the user's locale but without group separators: 8088 shows as
// "8088", never as "8,088", and a typed "8,088" is refused instead of being read as a number.
QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

/// The locale's time with seconds, without a date or a zone.
QString timeText(Date at)
{
    // The long format has the seconds but may also have the zone, written as `t`. Removing it from
    // "HH:mm:ss t" leaves a space at the end, which trimmed() drops below.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // `at` counts seconds since the epoch and Qt wants milliseconds, so 1.5 becomes 1500. The
    // result is in local time.
    const QTime time = QDateTime::fromMSecsSinceEpoch(qint64(at * 1000)).time();
    return QLocale().toString(time, format.trimmed());
}

} // namespace

// m_pickers may refer to the object in m_ownPickers, so m_ownPickers must stay declared before it
// in the class: members are initialised in that order. With pickers passed in, m_ownPickers stays
// null and the caller's object must outlive this section.
ExportSection::ExportSection(StreamingHub& hub, Pickers* pickers, QWidget* parent)
    : RackPanel("Now-Playing Export", Rack::current().amber, true, 10, parent), m_hub(hub),
      m_ownPickers(pickers ? nullptr : std::make_unique<FileDialogPickers>(this)),
      m_pickers(pickers ? *pickers : *m_ownPickers),
      m_opener([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setObjectName("exportSection");
    const SkinPalette& skin = Rack::current();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_enabled = toggle("Export now-playing to a folder", skin.amber, body);
    column->addWidget(m_enabled);
    column->addWidget(
        caption("Writes nowplaying.txt, history.txt, nowplaying.json and a self-refreshing index.html "
                "every time the track changes.",
                skin.textDim, body));

    // Everything below the main switch sits in this one widget, so refresh() can hide it all with
    // a single call.
    m_details = new QWidget(body);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    m_folder = field(QString(), m_details);
    auto* choose = button("Choose\u2026", skin.amber, m_details);
    auto* open = button("Open", skin.amber, m_details);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(labelCell("Folder", m_details));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    details->addLayout(folderRow);
    m_template = field("%artist% - %title%", m_details);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(labelCell("Text format", m_details));
    formatRow->addWidget(m_template, 1);
    details->addLayout(formatRow);
    details->addWidget(caption("Tokens: %artist% %title% %type% %category% %duration% %next% %nextartist% "
                               "%station% %time%",
                               skin.textDim, m_details, 0.7));
    m_json = toggle("nowplaying.json", skin.amber, m_details);
    m_html = toggle("index.html", skin.amber, m_details);
    m_history = new QSpinBox(m_details);
    // The same limits as the clamp in refresh(); change both together.
    m_history->setRange(1, 100);
    m_history->setPrefix("History: ");
    RackTheme::rackTinted(m_history, skin.amber);
    auto* options = new QHBoxLayout;
    options->setSpacing(18);
    options->addWidget(m_json);
    options->addWidget(m_html);
    options->addWidget(m_history);
    options->addStretch(1);
    details->addLayout(options);

    m_http = toggle("Serve the folder over HTTP", skin.amber, m_details);
    m_httpDetails = new QWidget(m_details);
    m_port = field("8088", m_httpDetails);
    m_port->setFixedWidth(70);
    m_address = caption(QString(), skin.textDim, m_httpDetails);
    // caption() turns wrapping on. The address stays on one line beside its key, and can be
    // selected with the mouse for copying.
    m_address->setWordWrap(false);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* browse = button("Open in Browser", skin.amber, m_httpDetails);
    auto* httpDetails = new QHBoxLayout(m_httpDetails);
    httpDetails->setContentsMargins(0, 0, 0, 0);
    httpDetails->setSpacing(12);
    httpDetails->addWidget(m_port);
    httpDetails->addWidget(m_address);
    httpDetails->addWidget(browse);
    httpDetails->addStretch(1);
    // The port, address and browser key stand under the switch: one line is too wide for
    // the screen's third column.
    details->addWidget(m_http);
    details->addWidget(m_httpDetails);
    m_networkNote =
        caption("Anyone on your network can read this folder (read-only). Use http://<this computer's "
                "IP>:port/ from other devices, or add it as a browser source in your streaming software.",
                skin.textDim, m_details, 0.7);
    details->addWidget(m_networkNote);
    m_error = caption(QString(), skin.red, m_details);
    details->addWidget(m_error);
    auto* divider = new QFrame(m_details);
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    // The line is a widget one pixel high that shows only its background. Without auto-fill the
    // palette colour set below would not be painted.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, skin.hairline);
    divider->setPalette(line);
    details->addWidget(divider);
    m_write = button("Write Now (Test)", skin.green, m_details);
    m_status = new RackGlyphLabel(m_details);
    m_status->setWordWrap(true);
    m_status->setFont(RackFonts::system(11, QFont::Normal));
    // At most two lines high, so that a long write error cannot stretch the panel.
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 2);
    auto* writeRow = new QHBoxLayout;
    writeRow->setSpacing(10);
    writeRow->addWidget(m_write);
    writeRow->addWidget(m_status, 1);
    details->addLayout(writeRow);
    column->addWidget(m_details);
    column->addStretch(1);
    setContent(body);

    // toggled() and valueChanged() also fire when code sets the value, not only on a click.
    // refresh() therefore blocks them; otherwise the first refresh() at the end of this
    // constructor would already write to the hub.
    connect(m_enabled, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](ExportSettings& e) { e.enabled = on; }); });
    connect(m_json, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](ExportSettings& e) { e.writeJSON = on; }); });
    connect(m_html, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](ExportSettings& e) { e.writeHTML = on; }); });
    connect(m_http, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](ExportSettings& e) { e.serveHTTP = on; }); });
    connect(m_history, &QSpinBox::valueChanged, this,
            [this](int count) { edit([&](ExportSettings& e) { e.historyCount = count; }); });
    // textEdited() fires only for the operator's typing, so the setText() done by refresh() does
    // not come back here. Unlike folder and port, the format is applied with each keystroke.
    connect(m_template, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](ExportSettings& e) { e.templateText = text; }); });
    // Folder and port wait for the end of the edit. Applied key by key, typing 8088 would hand the
    // hub the ports 8, 80 and 808 on the way.
    connect(m_folder, &QLineEdit::editingFinished, this, &ExportSection::commitFolder);
    connect(m_port, &QLineEdit::editingFinished, this, &ExportSection::commitPort);
    connect(choose, &QPushButton::clicked, this, &ExportSection::chooseFolder);
    connect(open, &QPushButton::clicked, this, &ExportSection::openFolder);
    connect(browse, &QPushButton::clicked, this, &ExportSection::openPage);
    // The outcome is not read here; refresh() takes it from the hub.
    connect(m_write, &QPushButton::clicked, this, [this] { m_hub.writeExport(); });
    connect(&m_hub, &StreamingHub::configChanged, this, &ExportSection::refresh);
    connect(&m_hub, &StreamingHub::exportChanged, this, &ExportSection::refresh);
    refresh();
    // Named so that tests can find them.
    m_enabled->setObjectName(QStringLiteral("enabledToggle"));
    m_details->setObjectName(QStringLiteral("details"));
    m_folder->setObjectName(QStringLiteral("folderField"));
    m_template->setObjectName(QStringLiteral("templateField"));
    m_http->setObjectName(QStringLiteral("httpToggle"));
    m_port->setObjectName(QStringLiteral("httpPortField"));
    m_address->setObjectName(QStringLiteral("addressLabel"));
    m_httpDetails->setObjectName(QStringLiteral("httpDetails"));
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_write->setObjectName(QStringLiteral("writeButton"));
}

// Defined here because the header only forward-declares Pickers, and the unique_ptr needs the
// complete type to delete it.
ExportSection::~ExportSection() = default;

QString ExportSection::pageAddress(int64_t port)
{
    return QStringLiteral("http://localhost:") + QString::number(port) + QStringLiteral("/");
}

// Starts from the hub's current configuration, so settings that other sections edit are kept.
// `change` runs before this returns, which is why callers may capture their locals by reference.
void ExportSection::edit(const std::function<void(ExportSettings&)>& change)
{
    StreamingConfig next = m_hub.config();
    change(next.exportSettings);
    m_hub.setConfig(next);
}

void ExportSection::commitFolder()
{
    const QString text = m_folder->text().trimmed();
    // Empty asks the hub for its default folder; anything else must name a place outright.
    if (text.isEmpty() || QDir::isAbsolutePath(text))
        edit([&](ExportSettings& e) { e.folderPath = text; });
    // Shows the hub's folder whether or not the text was applied: a relative "music/out" is
    // dropped and the former path comes back. The field is set directly because refresh() leaves a
    // focused field alone, and after Return it still has the focus.
    m_folder->setText(m_hub.config().exportSettings.folderPath);
}

void ExportSection::chooseFolder()
{
    const std::optional<QString> chosen = m_pickers.folder();
    // No value means that no folder was picked, and the settings stay as they are.
    if (!chosen)
        return;
    // The choice takes the way of typed text, so commitFolder() applies the same rule to both.
    m_folder->setText(*chosen);
    commitFolder();
}

void ExportSection::openFolder()
{
    // Only a folder: a file handed to the desktop could be launched.
    const QString path = m_hub.config().exportSettings.folderPath;
    // An empty path, or a folder that does not exist yet, opens nothing.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        m_opener(QUrl::fromLocalFile(path));
}

void ExportSection::openPage()
{
    // Uses the port the hub holds, not text still being typed in the port field.
    const QUrl url(pageAddress(m_hub.config().exportSettings.httpPort));
    if (url.isValid())
        m_opener(url);
}

// Text that is no whole number, such as "80a" or an empty field, or one too large for 64 bits,
// leaves the setting alone. The field then returns to the hub's port, as in commitFolder().
void ExportSection::commitPort()
{
    bool ok = false;
    const qlonglong port = plainLocale().toLongLong(m_port->text().trimmed(), &ok);
    if (ok)
        edit([&](ExportSettings& e) { e.httpPort = port; });
    m_port->setText(plainLocale().toString(qlonglong(m_hub.config().exportSettings.httpPort)));
}

// Runs for both hub signals and must only show values, never call edit(). Text fields that have
// the focus keep what the operator is typing.
void ExportSection::refresh()
{
    const SkinPalette& skin = Rack::current();
    const ExportSettings& e = m_hub.config().exportSettings;
    showFlag(m_enabled, e.enabled);
    m_details->setVisible(e.enabled);
    showText(m_folder, e.folderPath);
    showText(m_template, e.templateText);
    showFlag(m_json, e.writeJSON);
    showFlag(m_html, e.writeHTML);
    {
        // Blocked because valueChanged() would send the clamped number back: a stored count of 500
        // shows as 100 but stays 500 in the hub. The clamp works on 64 bits before the cast, so a
        // huge count cannot wrap round in int.
        const QSignalBlocker block(m_history);
        m_history->setValue(int(std::clamp<int64_t>(e.historyCount, 1, 100)));
    }
    showFlag(m_http, e.serveHTTP);
    m_httpDetails->setVisible(e.serveHTTP);
    m_networkNote->setVisible(e.serveHTTP);
    showText(m_port, plainLocale().toString(qlonglong(e.httpPort)));
    m_address->setText(pageAddress(e.httpPort));
    m_error->setVisible(m_hub.exportError().has_value());
    m_error->setText(m_hub.exportError().value_or(QString()));

    // A write error is looked at first, so it shows even when the hub also has the time of an
    // earlier successful write.
    if (const auto& failed = m_hub.exportWriteError()) {
        m_status->setGlyph(RackGlyph::Kind::warning);
        m_status->setText(*failed);
        setTextColor(m_status, skin.red);
    } else if (const auto wrote = m_hub.lastExportWrite()) {
        m_status->setGlyph(RackGlyph::Kind::checkmark);
        m_status->setText(QStringLiteral("Last wrote ") + timeText(*wrote));
        setTextColor(m_status, skin.green);
    } else {
        m_status->setGlyph(RackGlyph::Kind::none);
        m_status->setText("Not written yet.");
        setTextColor(m_status, skin.textDim);
    }
}

} // namespace quorvane
