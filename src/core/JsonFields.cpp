/*
 * Reads typed values from m_object by key. Each reader passes the result of its check to require()
 * and still returns a value of its type when the check fails, such as 0 for a number.
 */
#include "core/JsonFields.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {
// Above this, doubles skip integers: 2^53 + 1 would be read as 2^53.
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53
}

QJsonValue JsonFields::need(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    // A key stored as null passes; only a missing key is undefined.
    require(!v.isUndefined());
    return v;
}

bool JsonFields::flag(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    require(v.isBool());
    return v.toBool();
}

QString JsonFields::text(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    require(v.isString());
    return v.toString();
}

double JsonFields::number(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    const bool finite = v.isDouble() && std::isfinite(v.toDouble());
    require(finite);
    return finite ? v.toDouble() : 0.0;
}

float JsonFields::single(const char* key)
{
    const double d = number(key);
    // Converting a double beyond float's range is undefined behaviour, so 1e39 gives 0.
    const bool fits = std::fabs(d) <= double(std::numeric_limits<float>::max());
    require(fits);
    return fits ? float(d) : 0.0f;
}

float JsonFields::level(const char* key, float low, float high)
{
    // Out-of-range numbers are clamped, not refused: 1.5 with limits 0 and 1 gives 1.
    return float(std::clamp(number(key), double(low), double(high)));
}

int64_t JsonFields::integer(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    // The default 0.5 is not whole, so a non-number fails the trunc test as well.
    const double d = v.toDouble(0.5);
    const bool whole =
        v.isDouble() && std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kLargestExactInteger;
    require(whole);
    return whole ? int64_t(d) : 0;
}

} // namespace quorvane
