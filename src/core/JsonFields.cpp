#include "core/JsonFields.h"

#include <QLatin1String>

#include <cmath>

namespace quorvane {

namespace {
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53
}

QJsonValue JsonFields::need(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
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

int64_t JsonFields::integer(const char* key)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    const double d = v.toDouble(0.5);
    const bool whole = v.isDouble() && std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kLargestExactInteger;
    require(whole);
    return whole ? int64_t(d) : 0;
}

} // namespace quorvane
