/*
 * Lets the tests look into and alter the keyring without going through Keychain, so its claims can
 * be checked against what the keyring holds. Reading, storing and locking start command line
 * programs through run(), while unlocking talks D-Bus directly because it needs one connection for
 * several calls. All of them use the session bus of the test process.
 */
#include "KeyringTools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include <gio/gio.h>

namespace quorvane::test {

namespace {
// Problems are recorded with EXPECT because ASSERT can't be used in a function that returns a
// value. The caller therefore still gets whatever output there was.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input,
               int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
    p.write(input);
    // Ends the program's stdin. One that reads its input to the end would otherwise wait until
    // waitForFinished gives up.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished());
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}
} // namespace

QString freshAccount()
{
    return "audio." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".password";
}

QByteArray secretTool(const QStringList& args, const QByteArray& input)
{
    return run("secret-tool", args, input);
}

QList<QByteArray> itemsOf(const QString& account)
{
    QList<QByteArray> secrets;
    // secret-tool prints several lines per item. Those with the secret begin with "secret = ",
    // which is 9 characters, hence mid(9). A secret containing a line break would come back as its
    // first line.
    const QByteArray out =
        secretTool({"search", "--all", "--unlock", "service", "Quorvane", "account", account});
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("secret = "))
            secrets << line.mid(9);
    return secrets;
}

bool lockLoginCollection()
{
    int exitCode = -1;
    run("dbus-send",
        {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
         "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"},
        {}, &exitCode);
    return exitCode == 0;
}

bool unlockLoginCollection()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    // Returns null after recording a test failure, otherwise a reply that the caller must unref.
    auto call = [bus](const char* interface, const char* method, GVariant* args, const GVariantType* reply) {
        GError* error = nullptr;
        GVariant* result =
            g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface,
                                        method, args, reply, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (error) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return result;
    };
    // The password travels as a secret of a plain session opened on this same connection.
    // It is the line the fixture gave the daemon, newline and all (the daemon keeps it).
    bool ok = false;
    if (GVariant* opened =
            call("org.freedesktop.Secret.Service", "OpenSession",
                 g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"))) {
        const gchar* session = nullptr;
        // The & borrows the session path from opened instead of copying it, so opened must stay
        // alive until the password has been sent.
        g_variant_get(opened, "(v&o)", nullptr, &session);
        const char newline = '\n';
        GVariant* password = g_variant_new(
            "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, &newline, 1, 1), "text/plain");
        if (GVariant* done =
                call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                     g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", password),
                     nullptr)) {
            ok = true;
            g_variant_unref(done);
        }
        g_variant_unref(opened);
    }
    g_object_unref(bus);
    return ok;
}

} // namespace quorvane::test
