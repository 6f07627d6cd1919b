#pragma once

#include "streaming/StreamingModels.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane {

/// The texts of the source handshakes, as bytes on the wire, and the judgement of the
/// server's reply. Every value that goes into a header line is cleaned of CR, LF and other
/// control characters, and the mount is percent-encoded, so no field of the server record
/// can split or extend a request.
namespace SourceHandshake {

/// A header value with every control character (CR and LF among them) removed.
QString headerValue(const QString& text);
/// The mount path ("/" put in front when missing) percent-encoded, "/" kept.
QByteArray encodedMountPath(const AudioServer& server);
/// "Basic " + Base64 of user:password.
QByteArray basicAuthorization(const QString& username, const QString& password);

/// The Icecast source request head (PUT, or SOURCE with the legacy flag) for a stream of
/// `sampleRate` Hz.
QByteArray icecastRequest(const AudioServer& server, const QString& password, int64_t sampleRate);
/// The first line of a Shoutcast source: the password, with ":#" and the stream id for
/// version 2 when the id is 2 or more.
QByteArray shoutcastPasswordLine(const AudioServer& server, const QString& password);
/// The icy- lines sent after the server's "OK2".
QByteArray shoutcastHeaders(const AudioServer& server);

/// What an Icecast reply says.
struct Verdict {
    enum class Kind { accepted, refused, incomplete };
    Kind kind = Kind::incomplete;
    /// For refused: the message the operator sees.
    QString message;
};
/// Judges the bytes received so far. An HTTP (or ICY) status line is parsed for its code:
/// 100 and 200 accept, 401 and 403 refuse with their own messages, any other code refuses
/// with "server replied: " and the line. A reply that is no status line is taken as
/// accepting. While the status line is still unfinished the verdict is incomplete.
Verdict judgeIcecastReply(const QByteArray& received);
/// True when a Shoutcast reply accepts the password.
bool shoutcastAccepted(const QByteArray& received);

} // namespace SourceHandshake

} // namespace quorvane
