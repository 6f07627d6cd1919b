#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace quorvane::test {

/// The control `owner` names `name` (any of its type for none); a failure of the test when
/// it has none.
template <typename T> T* part(const QObject& owner, const char* name = "")
{
    T* found = owner.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control named " << name;
    return found;
}

} // namespace quorvane::test
