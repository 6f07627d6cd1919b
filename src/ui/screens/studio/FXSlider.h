#pragma once

#include "ui/toolkit/FaderTaper.h"

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace quorvane {

/// A one-line slider for one float setting: its caption, a slider over the range and the
/// value's readout. It edits a value it does not keep, read through `get` and written
/// through `set`; the slider's 10,000 steps only place the handle, the float is what is
/// written. No reset gesture, no help text of its own.
class FXSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 10000;

    FXSlider(const QString& label, std::function<float()> get, std::function<void(float)> set,
             FaderRange range, const QString& unit, int decimals, bool percent, QWidget* parent = nullptr);

    /// The readout of `v`: a whole percentage; else "+" before a positive dB value, the
    /// number at `decimals` and " " + unit (the blank even for no unit). Halves round away
    /// from zero, as the value is used.
    static QString readout(float v, const QString& unit, int decimals, bool percent);

    QString readoutText() const;
    /// Reads the value again (after its owner changed it).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<float()> m_get;
    std::function<void(float)> m_set;
    FaderRange m_range;
    QString m_unit;
    int m_decimals;
    bool m_percent;
    QSlider* m_slider;
    QLabel* m_readout;
};

} // namespace quorvane
