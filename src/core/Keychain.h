#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace quorvane {

/// Secrets (the stream servers' passwords) in the user's keyring through the Secret Service:
/// one item per account with the attributes service "Quorvane" and account <key>, found
/// whatever schema stored it, so `secret-tool store service Quorvane account …` works too.
///
/// A process-wide cache answers repeated reads: it keeps only clean answers (the item's
/// text, or empty text for an account that has no item), never the answer of a locked or
/// unreachable keyring, and a write changes it only once the keyring took the value. When
/// no Secret Service can be reached at all, a password set meanwhile is kept in memory for
/// this run only and memoryOnlyNotice() says so, for every place that tells the operator.
///
/// Safe to call from any thread: the cache's lock is never held across a keyring call.
/// Keyring calls block the caller until the Secret Service answers.
namespace Keychain {

/// The stored text for `account`, empty when there is none or the keyring cannot say.
QString get(const QString& account);

/// Stores `value` for `account`, replacing the item in place; empty text deletes the item.
/// True when the value is held: in the keyring, or for this run only when no keyring is
/// reachable (memoryOnlyNotice() then explains). False when the keyring refused it (locked, or
/// the operator dismissed the unlock prompt); the previous value stays in force then.
bool set(const QString& value, const QString& account);

/// Forgets `account` in the cache and deletes its item.
void remove(const QString& account);

/// The plain-English notice that passwords are kept for this run only, each time it is asked
/// for once a password had to be kept in memory for want of a keyring; nothing otherwise.
/// Asking does not use it up: the server editor says it beside the password it kept, and
/// the status line has said it too. It never holds a secret.
std::optional<QString> memoryOnlyNotice();

/// The status line's notice: once a password had to be kept in memory because no keyring
/// could be reached (at once when that happened before this call), `show` gets the notice
/// on the main thread, while `context` lives; once a run, whatever else showed it. A later
/// call replaces the earlier one.
void showNoticeThrough(QObject* context, std::function<void(const QString&)> show);

/// How many times this process asked the keyring (lookups, stores and deletes); the
/// tests use it to see that the cache spares repeated calls.
quint64 keyringCalls();

} // namespace Keychain

} // namespace quorvane
