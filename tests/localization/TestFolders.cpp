#include <QTemporaryDir>
#include <QtGlobal>

namespace {

// Every test of this program keeps its settings and data files in a temporary folder of its
// own, set up before main() so that no test ever sees the user's real configuration.
struct TemporaryUserFolders {
    TemporaryUserFolders()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray(folder.filePath(QStringLiteral("config")).toUtf8()));
        qputenv("XDG_DATA_HOME", QByteArray(folder.filePath(QStringLiteral("data")).toUtf8()));
    }
    QTemporaryDir folder;
};

const TemporaryUserFolders temporaryUserFolders;

} // namespace
