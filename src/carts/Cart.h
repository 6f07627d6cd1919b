#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvane {

/// One pad of the cart wall. The page of a slot is slot / 12, its place on the page slot % 12;
/// the operator sees pad numbers slot + 1.
struct Cart {
    /// The slot, 0 to 143.
    int id = 0;
    QString name;
    /// The pad's audio file; empty = an empty pad.
    QString path;
    /// Colour index 0 to 5.
    int color = 0;
    /// The pad's cart is sounding; never stored.
    bool isPlaying = false;

    bool operator==(const Cart&) const = default;
};

/// How a pad enters and what the music does while it plays.
struct CartOptions {
    enum class Over { playOver, duck, sidechain, pause };

    /// Fade-in seconds; 0.01 or less starts at full level.
    double fadeIn = 0;
    Over over = Over::playOver;
    /// The music's linear level under a `duck` pad.
    float duckLevel = 0.3f;

    bool operator==(const CartOptions&) const = default;
    bool isDefault() const { return *this == CartOptions{}; }

    /// The stored text of a mode ("playOver", "duck", "sidechain", "pause"), and back.
    static QString overText(Over over);
    static std::optional<Over> overFromText(const QString& text);

    /// The object with all three keys, and back: nothing unless every key is there with the
    /// right type (numbers finite) and a known mode; the duck level is clamped to 0…1.
    QJsonObject toJson() const;
    static std::optional<CartOptions> fromJson(const QJsonObject& object);
};

} // namespace quorvane
