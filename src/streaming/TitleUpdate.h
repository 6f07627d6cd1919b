#pragma once

#include "streaming/StreamingModels.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvane {

/// The stream title update: one GET to the server's admin interface in the form its kind
/// expects. Icecast gets the password as Basic authorisation, Shoutcast in the query.
namespace TitleUpdate {
/// The address of the update, or nothing when the server's port is outside 1…65535.
std::optional<QUrl> url(const AudioServer& server, const QString& password, const QString& song);
/// The request with its time-out and headers; it follows no redirect.
std::optional<QNetworkRequest> request(const AudioServer& server, const QString& password,
                                       const QString& song);
/// The User-Agent of title updates.
QByteArray userAgent();
} // namespace TitleUpdate

} // namespace quorvane
