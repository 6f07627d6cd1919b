// Fuzz target: the export server's reading of a request, fed any bytes as the first chunk
// of a connection, against a folder with a file, a subfolder and a link out of it.
#include "streaming/StaticServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace quorvane;

namespace {
struct Folder {
    QTemporaryDir dir;
    QString root;
    Folder()
    {
        QDir(dir.path()).mkpath("export/sub");
        QDir(dir.path()).mkpath("export2");
        for (const QString& name :
             {"export/index.html", "export/sub/a.txt", "export2/b.txt", "outside.txt"}) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        QFile::link(dir.filePath("outside.txt"), dir.filePath("export/link.txt"));
        root = QFileInfo(dir.filePath("export")).canonicalFilePath();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    // The server reads at most this much before it answers.
    if (size > size_t(StaticServer::kMaxRequestBytes))
        return 0;
    const StaticServer::Answer a =
        StaticServer::answer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), folder.root);
    // Nothing outside the folder is ever served.
    if (!a.filePath.isEmpty() && !a.filePath.startsWith(folder.root + "/"))
        __builtin_trap();
    return 0;
}
