#pragma once

class QScrollArea;
class QWidget;

namespace quorvane {

/// A see-through, frameless pane that scrolls `content` up and down only, resizing it to
/// its own width: what a panel holds when its content may be taller than the panel.
QScrollArea* verticalScroll(QWidget* content, QWidget* parent = nullptr);

} // namespace quorvane
