#pragma once

#include <cstdint>
#include <optional>

namespace quorvane {

class ClockStore;
class LibraryStore;

/// Adds the two broadcast template clocks, "Music Hour" and "Show Hour", with the categories
/// their slots name, when the station has no clock of that name yet. They give a new station a
/// working shape: the clock editor offers them, and the schedule screen's example week puts the
/// Music Hour into every hour. A clock of that name that exists is used as it stands. Main
/// thread; synchronous.
namespace TemplateInstaller {

struct Result {
    /// The clock named "Music Hour", existing or just made; none when it could not be stored.
    std::optional<int64_t> musicHourID;
    std::optional<int64_t> showHourID;
    /// This call stored at least one of the two clocks.
    bool created = false;

    bool operator==(const Result&) const = default;
};

/// Looks both names up first (the first clock of each name in the store's list order), then
/// makes each missing clock: its categories from the top level, in slot order, then the clock.
/// Writes no schedule cell.
Result install(LibraryStore& library, ClockStore& clocks);

} // namespace TemplateInstaller

} // namespace quorvane
