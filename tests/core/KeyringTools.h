#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane::test {

/// An account no other test touches, in the form the streaming hub uses.
QString freshAccount();

/// Runs secret-tool on the test's session bus with `input` on its stdin; its stdout.
QByteArray secretTool(const QStringList& args, const QByteArray& input = {});

/// The secrets of every item with service "Quorvane" and `account`, as the keyring holds them.
QList<QByteArray> itemsOf(const QString& account);

/// Locks the keyring's login collection through the Secret Service's own Lock call.
bool lockLoginCollection();

/// Unlocks it again with its password through gnome-keyring's own unlock call, which needs
/// no prompter, so a later test on the same keyring finds it as the fixture left it.
bool unlockLoginCollection();

} // namespace quorvane::test
