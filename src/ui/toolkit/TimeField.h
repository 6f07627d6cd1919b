#pragma once

#include "ui/toolkit/CommitLineEdit.h"

#include <optional>

namespace quorvane {

/// A block's end as free text, minutes and seconds past the hour ("m:ss"). The text is taken
/// on Return or when the box loses the focus; accepted text is rewritten in the display form
/// and rejected text snaps back. An outside change shows at once unless the operator is
/// typing, whose text then stays until it is committed.
class TimeField : public CommitLineEdit {
    Q_OBJECT
public:
    explicit TimeField(QWidget* parent = nullptr);

    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);

    /// "m:ss" of whole seconds; 3600 is 60:00.
    static QString display(int seconds);
    /// Minutes, or minutes and seconds split by ":", each piece an optionally signed whole
    /// number; empty pieces are dropped and the result is clamped to 0…3600. None when the
    /// text is not of that form.
    static std::optional<int> parse(const QString& text);

Q_SIGNALS:
    void secondsEdited(int seconds);

private:
    void commit();

    int m_seconds = 0;
};

} // namespace quorvane
