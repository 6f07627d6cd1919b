#pragma once

#include "scheduling/ScheduleTextFormat.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvane {

/// Reads a weekly schedule file and parses it on a worker, so the main thread (and with it
/// the engine's tick) never waits on the file: neither on a FIFO or a device that never
/// ends, nor on a slow disk, nor on a megabyte of text to parse. Only a regular file is
/// read, at most kMaxBytes of strict UTF-8; a week is a few kilobytes.
namespace ScheduleFileReader {

inline constexpr qint64 kMaxBytes = 1024 * 1024;

/// The text of the regular file at `path` when it is at most `limit` bytes of valid UTF-8;
/// nothing for anything else (missing, unreadable, not a regular file, too large, not
/// UTF-8). Never blocks on a special file. Any thread.
std::optional<QString> readText(const QString& path, qint64 limit = kMaxBytes);

/// Reads and parses the file against `clocks` on a worker, then calls `done` on the main
/// thread with the result, or with nothing when the file could not be read; not at all when
/// `receiver` is gone by then. Main thread.
void read(const QString& path, std::vector<HourClock> clocks, QObject* receiver,
          std::function<void(std::optional<ScheduleTextFormat::ParseResult>)> done);

} // namespace ScheduleFileReader

} // namespace quorvane
