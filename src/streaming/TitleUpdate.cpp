/*
 * Builds the HTTP GET that tells a stream server the current song, but does not send it. request()
 * takes its address from url(), which picks path and query by server kind, then adds the time-out,
 * TLS settings, redirect policy and headers. When url() yields nothing, so does request().
 */
#include "streaming/TitleUpdate.h"

#include "core/Brand.h"
#include "streaming/SourceHandshake.h"
#include "streaming/TCPClient.h"

#include <utility>
#include <vector>

namespace quorvane::TitleUpdate {

namespace {
// Joins the pairs in the given order. A song "A+B & C" becomes song=A%2BB%20%26%20C, so its "&"
// cannot start a new parameter.
QByteArray encodeQuery(const std::vector<std::pair<QString, QString>>& items)
{
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        // Everything but the unreserved characters is escaped, "+" among them, so no server
        // reads a plus sign as a blank.
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}
} // namespace

std::optional<QUrl> url(const AudioServer& s, const QString& password, const QString& song)
{
    if (s.port < 1 || s.port > 65535)
        return std::nullopt;
    QUrl u;
    u.setScheme(s.kind == ServerKind::icecast && s.useTLS ? "https" : "http");
    u.setHost(s.host);
    u.setPort(int(s.port));
    std::vector<std::pair<QString, QString>> items;
    if (s.kind == ServerKind::icecast) {
        u.setPath("/admin/metadata");
        items = {{"mount", s.mountPath()}, {"mode", "updinfo"}, {"song", song}, {"charset", "UTF-8"}};
    } else {
        u.setPath("/admin.cgi");
        if (s.kind == ServerKind::shoutcast2)
            items.push_back({"sid", QString::number(s.shoutcastSID)});
        items.push_back({"mode", "updinfo"});
        items.push_back({"pass", password});
        items.push_back({"song", song});
        if (!s.website.isEmpty())
            items.push_back({"url", s.website});
    }
    // The text is already escaped and pure ASCII, so fromLatin1() loses nothing and strict parsing
    // needs to repair nothing.
    u.setQuery(QString::fromLatin1(encodeQuery(items)), QUrl::StrictMode);
    // An empty host is refused by a check of its own, whatever isValid() says of the rest.
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    return u;
}

QByteArray userAgent()
{
    // A missing version and an empty one both become "1.0", so the slash is always followed by a
    // version.
    const QString version = Brand::info("CFBundleShortVersionString").value_or(QString());
    return (Brand::compactName() + "/" + (version.isEmpty() ? QString("1.0") : version) +
            " (Mozilla compatible)")
        .toUtf8();
}

std::optional<QNetworkRequest> request(const AudioServer& s, const QString& password, const QString& song)
{
    const auto address = url(s, password, song);
    if (!address)
        return std::nullopt;
    QNetworkRequest r(*address);
    // Qt aborts the request when no bytes move for 8 seconds, so a silent server cannot hold it
    // open.
    r.setTransferTimeout(8000);
    if (address->scheme() == "https")
        r.setSslConfiguration(TCPClient::tlsConfiguration());
    // A redirect is a failed update, never followed: the password goes to the configured
    // server alone, not to wherever a reply (or anything on the way) points.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    if (s.kind == ServerKind::icecast)
        r.setRawHeader("Authorization", SourceHandshake::basicAuthorization(s.username, password));
    return r;
}

} // namespace quorvane::TitleUpdate
