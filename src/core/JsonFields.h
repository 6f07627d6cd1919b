#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>

namespace quorvane {

/// Reads the typed members of one stored JSON object and remembers whether every member
/// read was there with its type, so a decoder reads all its fields in a row and then asks
/// once whether the object was whole. A missing or mistyped member gives the type's empty
/// value and makes `ok()` false; nothing read from a file is silently rounded or made up.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object) : m_object(object) {}

    bool ok() const { return m_ok; }
    /// Counts against `ok()` when false: for checks of the decoder's own.
    void require(bool condition) { m_ok = m_ok && condition; }

    /// The member as it is, which must be present (of any type).
    QJsonValue need(const char* key);
    bool flag(const char* key);
    QString text(const char* key);
    /// A finite number.
    double number(const char* key);
    /// A number that stays finite as a 32-bit float: one past the float's range would be
    /// stored back as infinity, which JSON cannot hold.
    float single(const char* key);
    /// A finite number clamped to `low`…`high`, as a 32-bit float: a level that reaches the
    /// output, which a damaged file must not turn up past its range.
    float level(const char* key, float low, float high);
    /// A whole number that a double holds exactly.
    int64_t integer(const char* key);

private:
    const QJsonObject& m_object;
    bool m_ok = true;
};

} // namespace quorvane
