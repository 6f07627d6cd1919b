#pragma once

class QWidget;

namespace quorvane {

/// Lays `child` over its parent's whole area, or centred and at its size hint where it needs
/// more: a row of faders that no longer fits runs past both edges alike instead of being cut
/// on one side.
void centreAtLeastHint(QWidget* child);

} // namespace quorvane
