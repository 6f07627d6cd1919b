#pragma once

#include <QWidget>

namespace quorvane {

/// Stands where a screen or panel will go until it is built: a quiet rack well naming
/// what belongs there.
class ScreenPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ScreenPlaceholder(const QString& name, QWidget* parent = nullptr);

    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};

} // namespace quorvane
