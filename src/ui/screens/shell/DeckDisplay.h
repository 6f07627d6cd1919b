#pragma once

#include <QColor>
#include <QString>

namespace quorvane {

/// What one deck display shows at a moment, worked out from the deck, its mixer channel
/// and the play queue.
struct DeckDisplay {
    QString status;
    QColor statusColor;
    bool onAir = false;
    bool playing = false;
    /// The deck's channel is muted or its fader is at the bottom.
    bool silent = false;
    QString title;
    QColor titleColor;
    QString artist;
    QString time;
    QColor timeColor;
    float level = 0;
    double progressValue = 0;
    double progressTotal = 1;
};

} // namespace quorvane
