#pragma once

class QAbstractButton;

namespace quorvane {

/// Lets a switch's one-line label shrink, down to `smallest` of its size, where the column
/// it stands in is narrower than the label: the column keeps the width its screen gives it
/// instead of running past its edge. The label is fitted again whenever the switch is
/// resized; a caller that changes the text calls refitToggleText().
void fitToggleText(QAbstractButton* toggle, double smallest = 0.7);
void refitToggleText(QAbstractButton* toggle);

} // namespace quorvane
