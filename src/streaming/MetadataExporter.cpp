/*
 * Turns the current item and the play history into files for other software, and runs the web
 * server that offers their folder. write() settles the display text once, from the template or the
 * fallback, filters the history once, and reuses both for the text, JSON and HTML files. The first
 * file that fails ends the pass, so files before it are new and those after it keep their old
 * content. configureServer() works separately and keeps its own error.
 */
#include "streaming/MetadataExporter.h"

#include "core/AppPaths.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

#include <filesystem>

namespace quorvane {

namespace {

// Carts pass whatever the announced set holds. Anything else needs a type that is in the set, so
// an item without a type is held back.
bool allowed(const NowPlayingInfo& info, const QSet<QString>& announced)
{
    if (info.isCart)
        return true;
    return info.type && announced.contains(rawValue(*info.type));
}

QString typeText(const NowPlayingInfo& info)
{
    if (info.isCart)
        return "cart";
    return info.type ? rawValue(*info.type) : QString();
}

QString isoTime(Date t)
{
    // The idle record starts in the distant past.
    if (t <= 0)
        return "0001-01-01T00:00:00Z";
    // The time is in seconds and is written in UTC: 1.5 becomes 1500 ms and prints as
    // 1970-01-01T00:00:01Z.
    return QDateTime::fromMSecsSinceEpoch(qint64(t * 1000), Qt::UTC).toString("yyyy-MM-ddTHH:mm:ssZ");
}

QJsonObject record(const NowPlayingInfo& info)
{
    return QJsonObject{
        {"title", info.title},
        {"artist", info.artist},
        {"type", typeText(info)},
        {"category", info.category},
        {"duration", qint64(info.duration)},
        {"startedAt", isoTime(info.startedAt)},
    };
}

QString escapeHTML(QString s)
{
    // The ampersand goes first. Replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
}

QString clockText(Date t)
{
    return toDateTime(t).toString("HH:mm:ss");
}

// The station name, display text and history entries are escaped before they enter the markup.
// Quotes are not escaped, so these values belong between tags and not inside an attribute. The
// page reloads itself every 5 seconds.
QString page(const QString& stationName, const QString& text, const std::vector<NowPlayingInfo>& list)
{
    const QString station = escapeHTML(stationName);
    QString items;
    for (const NowPlayingInfo& e : list)
        items += "<li><span>" + escapeHTML(clockText(e.startedAt)) + "</span> " + escapeHTML(e.display()) +
                 "</li>";
    return QString::fromUtf8("<!doctype html><html><head><meta charset=\"utf-8\">"
                             "<meta http-equiv=\"refresh\" content=\"5\">\n"
                             "<title>") +
           station + QString::fromUtf8(" \u2014 Now Playing</title>\n") +
           "<style>body{font-family:system-ui,Helvetica,Arial,sans-serif;margin:2rem;background:#111;color:#"
           "eee}\n"
           "h1{font-size:1rem;color:#888;text-transform:uppercase;letter-spacing:.1em}\n"
           ".now{font-size:2rem;margin:.3em 0 1em}li{margin:.3em 0}li span{color:#888;margin-right:.6em;"
           "font-variant-numeric:tabular-nums}\n"
           "ul{list-style:none;padding:0}a{color:#8ab4ff}</style></head><body>\n"
           "<h1>" +
           station + QString::fromUtf8(" \u00b7 Now playing</h1><div class=\"now\">") + escapeHTML(text) +
           "</div>\n"
           "<h1>Recently played</h1><ul>" +
           items + "</ul>\n" +
           QString::fromUtf8("<p><a href=\"nowplaying.txt\">nowplaying.txt</a> \u00b7 "
                             "<a href=\"nowplaying.json\">nowplaying.json</a> \u00b7 "
                             "<a href=\"history.txt\">history.txt</a></p>\n") +
           "</body></html>";
}

/// Replaces the file in one step; the error's description, or nothing.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a reader never
    // meets a half-written file and a failure leaves the previous one.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    if (f.write(bytes) != bytes.size()) {
        const QString e = f.errorString();
        f.cancelWriting();
        return e;
    }
    if (!f.commit())
        return f.errorString();
    return std::nullopt;
}

} // namespace

MetadataExporter::MetadataExporter() = default;

QString MetadataExporter::defaultFolder()
{
    return AppPaths::appFolder() + "/Now Playing";
}

QString MetadataExporter::apply(const QString& templateText, const NowPlayingInfo& info,
                                const QString& station)
{
    const std::pair<const char*, QString> values[] = {
        {"%title%", info.title},
        {"%artist%", info.artist},
        {"%type%", typeText(info)},
        {"%category%", info.category},
        {"%duration%", formatTime(info.duration)},
        {"%nextartist%", info.nextArtist},
        {"%next%", info.nextTitle},
        {"%station%", station},
        {"%time%", toDateTime(now()).toString("HH:mm")},
    };
    QString out = templateText;
    for (const auto& [placeholder, value] : values)
        out.replace(QLatin1String(placeholder), value);
    // With no artist, "%artist% - %title%" and the title "News" give " - News"; this drops the
    // dangling separator and leaves "News".
    if (info.artist.isEmpty())
        out.replace(" - " + info.title, info.title);
    return out.trimmed();
}

std::optional<QString> MetadataExporter::write(const NowPlayingInfo& current,
                                               const std::vector<NowPlayingInfo>& history,
                                               const ExportSettings& settings, const QSet<QString>& announced,
                                               const QString& fallback, const QString& stationName)
{
    // Having nothing to export is no failure, so an error left from an earlier write is cleared;
    // the time of the last write stays.
    if (!settings.enabled || settings.folderPath.isEmpty()) {
        m_writeError.reset();
        return std::nullopt;
    }
    const QString folder = settings.folderPath;
    // Stores the message for writeError() and hands the same text back to the caller.
    auto fail = [&](const QString& description) {
        m_writeError = "Couldn't write to " + folder + ": " + description;
        return m_writeError;
    };
    std::error_code ec;
    // Creates missing parent folders as well; a folder that already exists is not an error.
    std::filesystem::create_directories(folder.toStdString(), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));

    // An item without a title, or of a type that is not announced, counts as off air: the text is
    // then the fallback, or the station name if that is empty.
    const bool onAir = !current.title.isEmpty() && allowed(current, announced);
    const QString text = onAir ? apply(settings.templateText, current, stationName)
                               : (fallback.isEmpty() ? stationName : fallback);
    if (auto e = writeFile(folder + "/nowplaying.txt", text.toUtf8()))
        return fail(*e);

    std::vector<NowPlayingInfo> list;
    // Limited to 1 to 1000 before the cast, because a negative count would become a huge unsigned
    // one: 0 and -5 give 1, 5000 gives 1000.
    const size_t keep = size_t(std::max<int64_t>(1, std::min<int64_t>(settings.historyCount, 1000)));
    for (const NowPlayingInfo& e : history) {
        if (list.size() >= keep)
            break;
        // Entries that are filtered out use up no place, so the list may reach further into the
        // history than `keep` entries.
        if (!e.title.isEmpty() && allowed(e, announced))
            list.push_back(e);
    }
    QStringList lines;
    // No line end follows the last entry, and an empty list gives an empty file.
    for (const NowPlayingInfo& e : list)
        lines << clockText(e.startedAt) + "  " + e.display();
    if (auto e = writeFile(folder + "/history.txt", lines.join('\n').toUtf8()))
        return fail(*e);

    if (settings.writeJSON) {
        QJsonArray historyArray;
        for (const NowPlayingInfo& e : list)
            historyArray.append(record(e));
        // "current" is filled in even when the item is not announced, so a reader has to look at
        // "onAir" or use "display", which already holds the fallback.
        const QJsonObject doc{
            {"station", stationName},
            {"onAir", onAir},
            {"display", text},
            {"current", record(current)},
            {"next", QJsonObject{{"title", current.nextTitle}, {"artist", current.nextArtist}}},
            {"history", historyArray},
        };
        if (auto e =
                writeFile(folder + "/nowplaying.json", QJsonDocument(doc).toJson(QJsonDocument::Indented)))
            return fail(*e);
    }
    if (settings.writeHTML)
        if (auto e = writeFile(folder + "/index.html", page(stationName, text, list).toUtf8()))
            return fail(*e);

    // Reached only when every requested file was written, so the time marks the last complete
    // export.
    m_writeError.reset();
    m_lastWriteAt = now();
    return std::nullopt;
}

void MetadataExporter::configureServer(const ExportSettings& settings)
{
    // Cleared up front, so that each way out leaves the outcome of this call alone.
    m_serverError.reset();
    if (!settings.enabled || !settings.serveHTTP || settings.folderPath.isEmpty()) {
        m_server.stop();
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(settings.folderPath.toStdString(), ec);
    if (ec) {
        m_serverError = QString::fromStdString(ec.message());
        return;
    }
    // Checked before the cast to 16 bits, where 65537 would wrap round to port 1.
    if (settings.httpPort < 1 || settings.httpPort > 65535) {
        m_server.stop();
        m_serverError = StaticServer::kBadPort;
        return;
    }
    // Every other change of the settings (a keystroke in the text format) comes here too:
    // a listener already on this port for this folder stays, so readers are never turned
    // away while the operator types.
    if (m_server.isListening() && m_server.port() == settings.httpPort &&
        m_serverFolder == settings.folderPath)
        return;
    m_serverError = m_server.start(quint16(settings.httpPort), settings.folderPath);
    // Remembered even if the start failed. That does no harm: a failed start leaves no listener,
    // so the check above does not return early and the next call tries again.
    m_serverFolder = settings.folderPath;
}

} // namespace quorvane
