#include "KeyringTools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

namespace quorvane::test {

namespace {
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input,
               int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
    p.write(input);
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

} // namespace quorvane::test
