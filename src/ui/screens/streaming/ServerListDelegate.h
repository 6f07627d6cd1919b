#pragma once

#include <QElapsedTimer>
#include <QStyledItemDelegate>

namespace quorvane {

class StreamingHub;

/// Paints a row of the server list: the server's lamp, by its link state, beside its name and
/// "kind · host:port". Pulsing lamps breathe with the elapsed time; the list repaints them.
class ServerListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIDRole = Qt::UserRole + 1;

    explicit ServerListDelegate(StreamingHub& hub, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// The part of a row of `row`'s rectangle that its lamp, glow included, paints.
    static QRect lampRect(const QRect& row);

private:
    StreamingHub& m_hub;
    QElapsedTimer m_clock;
};

} // namespace quorvane
