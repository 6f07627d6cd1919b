#pragma once

#include "library/LibraryStore.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace quorvane::bench {

/// Reads the tracks of `library` again and runs the event loop until the read is in place, for
/// a benchmark that wrote the table itself: until then the library answers from the list it had.
inline void reloadTracks(LibraryStore& library)
{
    library.reloadTracks();
    while (!library.tracksLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace quorvane::bench
