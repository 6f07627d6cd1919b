#pragma once

#include <QString>
#include <QStringList>

namespace quorvane {

/// Finding the takes a crash cut short. While a take records, an empty hidden marker lies
/// beside its file (".Recording … .m4a.recording"); a take that ends, well or badly, removes
/// it. A marker still there at the next start names a take that was never ended: its file,
/// written in fragments, holds what was recorded up to the crash. Main thread.
namespace InterruptedTakes {

/// Marks `take` as being recorded; false when the marker could not be made.
bool mark(const QString& take);
/// The take ended: its marker goes.
void unmark(const QString& take);
/// The takes in `folder` whose marker is still there (their files may be missing); the
/// markers stay until unmark().
QStringList find(const QString& folder);
/// True when the take's file opens as audio and gives at least one block of samples.
bool playable(const QString& take);

} // namespace InterruptedTakes

} // namespace quorvane
