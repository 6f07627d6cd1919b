/*
 * Builds the bytes a source sends to an Icecast or Shoutcast server and judges what comes back.
 * The functions keep no state and do no network work: the caller sends the texts, collects the
 * reply and passes in what it has received so far. Icecast needs one request head; Shoutcast takes
 * the password line first and the header lines after the server accepts.
 */
#include "streaming/SourceHandshake.h"

#include <QUrl>

namespace quorvane::SourceHandshake {

QString headerValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Line and paragraph separators have Unicode categories of their own, so the control test does
    // not catch them and they are named separately.
    for (QChar c : text)
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            out.append(c);
    return out;
}

QByteArray encodedMountPath(const AudioServer& server)
{
    return QUrl::toPercentEncoding(server.mountPath(), "/");
}

QByteArray basicAuthorization(const QString& username, const QString& password)
{
    // The credentials need no cleaning, because Base64 turns even a line break into plain letters
    // and digits.
    return "Basic " + (username + ":" + password).toUtf8().toBase64();
}

namespace {
// The name is written as given, with its own colon and spacing, since the icy- lines have no space
// after the colon; only the value is cleaned.
QByteArray line(const QString& name, const QString& value)
{
    return (name + headerValue(value)).toUtf8() + "\r\n";
}
} // namespace

QByteArray icecastRequest(const AudioServer& s, const QString& password, int64_t sampleRate)
{
    const QByteArray path = encodedMountPath(s);
    QByteArray out =
        s.legacySourceMethod ? "SOURCE " + path + " HTTP/1.0\r\n" : "PUT " + path + " HTTP/1.1\r\n";
    out += line("Host: ", s.host + ":" + QString::number(s.port));
    out += "Authorization: " + basicAuthorization(s.username, password) + "\r\n";
    out += "User-Agent: Quorvane/1.0\r\n";
    out += "Content-Type: audio/aac\r\n";
    out += line("ice-name: ", s.streamName());
    out += line("ice-description: ", s.description);
    out += line("ice-genre: ", s.genre);
    out += line("ice-url: ", s.website);
    out += line("ice-public: ", s.isPublic ? "1" : "0");
    out += line("ice-bitrate: ", QString::number(s.bitrateKbps));
    out += line("ice-audio-info: ", "ice-samplerate=" + QString::number(sampleRate) +
                                        ";ice-bitrate=" + QString::number(s.bitrateKbps) + ";ice-channels=2");
    // Asks the server to answer before any audio is sent; its 100 is one of the codes
    // judgeIcecastReply() accepts.
    if (!s.legacySourceMethod)
        out += "Expect: 100-continue\r\n";
    out += "\r\n";
    return out;
}

QByteArray shoutcastPasswordLine(const AudioServer& s, const QString& password)
{
    QString text = headerValue(password);
    // For version 2, the password "abc" with stream id 3 gives "abc:#3"; with id 1 it stays "abc".
    if (s.kind == ServerKind::shoutcast2 && s.shoutcastSID >= 2)
        text += ":#" + QString::number(s.shoutcastSID);
    return text.toUtf8() + "\r\n";
}

QByteArray shoutcastHeaders(const AudioServer& s)
{
    QByteArray out;
    out += line("icy-name:", s.streamName());
    out += line("icy-genre:", s.genre);
    out += line("icy-url:", s.website);
    out += line("icy-pub:", s.isPublic ? "1" : "0");
    out += line("icy-br:", QString::number(s.bitrateKbps));
    out += "content-type:audio/aacp\r\n";
    out += "\r\n";
    return out;
}

Verdict judgeIcecastReply(const QByteArray& received)
{
    const bool http = received.startsWith("HTTP/");
    const bool icy = received.startsWith("ICY ");
    if (!http && !icy) {
        // Still too short to tell whether a status line is coming.
        if (QByteArray("HTTP/").startsWith(received) || QByteArray("ICY ").startsWith(received))
            return {Verdict::Kind::incomplete, {}};
        return {Verdict::Kind::accepted, {}};
    }
    const qsizetype end = received.indexOf("\r\n");
    if (end < 0)
        return {Verdict::Kind::incomplete, {}};
    const QString statusLine = QString::fromUtf8(received.left(end));
    const QStringList parts = statusLine.split(' ', Qt::SkipEmptyParts);
    bool ok = false;
    // "HTTP/1.0 200 OK" and "ICY 200 OK" both give 200. A missing or non-numeric code leaves `ok`
    // false and ends in the general refusal.
    const int code = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    if (ok && (code == 100 || code == 200))
        return {Verdict::Kind::accepted, {}};
    if (ok && code == 401)
        return {Verdict::Kind::refused, "wrong source username or password"};
    if (ok && code == 403)
        return {Verdict::Kind::refused, "mount point refused (already in use or not allowed)"};
    return {Verdict::Kind::refused, "server replied: " + statusLine};
}

bool shoutcastAccepted(const QByteArray& received)
{
    // The mark may stand anywhere in the reply, so a line end or other text around it does not
    // matter.
    return received.contains("OK2");
}

} // namespace quorvane::SourceHandshake
