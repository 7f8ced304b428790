#include "document/Recovery.h"

#include "document/AlbumFile.h"
#include "document/AlbumSnapshot.h"
#include "DocumentFixture.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The id of a process that has ended.
qint64 deadProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

class RecoveryTest : public DocumentTest
{
protected:
    QString root() const { return path(QStringLiteral("recovery")); }

    // The folder of a run that ended without cleaning up: this run's files under a lock file
    // of a process that is gone.
    QString leaveAsCrashedRun(const TRecoveryRun &run, const QString &name)
    {
        const QString folder = root() + QStringLiteral("/run-") + name;
        QDir().mkpath(folder);
        for (const QString &file : {QStringLiteral("album.pmp"), QStringLiteral("album.info")})
            QFile::copy(run.Folder() + QLatin1Char('/') + file, folder + QLatin1Char('/') + file);
        writeFile(folder + QStringLiteral("/run.lock"), QByteArray::number(deadProcessId()) +
                                                            "\ndazivevud\n" +
                                                            QSysInfo::machineHostName().toUtf8() + "\n");
        return folder;
    }
};

} // namespace

// The snapshot holds what a save holds, leaves the album's modified state alone and shares the
// pictures' bytes instead of copying them.
TEST_F(RecoveryTest, SnapshotWritesTheAlbumAsASaveDoesAndSharesThePictures)
{
    TFBDocument document;
    fillRichAlbum(document);
    document.Modified = true;

    const TAlbumSnapshot snapshot = CaptureAlbum(document);
    EXPECT_TRUE(document.Modified);
    ASSERT_FALSE(snapshot.pictureData.empty());
    for (const TDeferredRecord &record : snapshot.pictureData) {
        const bool shared =
            std::any_of(pictures().Items.begin(), pictures().Items.end(), [&](const auto &item) {
                return item->Data.constData() == record.Payload.constData();
            });
        EXPECT_TRUE(shared) << record.Section.toStdString();
    }
    const QString copy = path(QStringLiteral("copy.pmp"));
    WriteFileSafely(copy, [&](QIODevice &device) { WriteAlbumSnapshot(snapshot, device); });

    TFBDocument loaded;
    LoadAlbum(loaded, copy);
    ExpectSameDocument(document, loaded);
    EXPECT_EQ(pictures().Items.size(), size_t(snapshot.pictureData.size()));
    EXPECT_TRUE(CaptureAlbum(loaded).SameAs(CaptureAlbum(loaded)));
}

TEST_F(RecoveryTest, LiveRunsAreNotOfferedEndedOnesAre)
{
    TFBDocument document;
    fillRichAlbum(document);
    TRecoveryRun live(root());
    live.WriteCopy(CaptureAlbum(document), QStringLiteral("/albums/Urlaub.pmp"));

    EXPECT_TRUE(FindLeftCopies(root()).empty()); // the live run holds its lock

    leaveAsCrashedRun(live, QStringLiteral("ended"));
    std::vector<TLeftCopy> left = FindLeftCopies(root());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].whole);
    EXPECT_EQ(left[0].albumPath, QStringLiteral("/albums/Urlaub.pmp"));
    // While this start holds the ended run, another start does not see it.
    EXPECT_TRUE(FindLeftCopies(root()).empty());

    DiscardLeftCopy(left[0]);
    EXPECT_FALSE(QFileInfo::exists(left[0].folder));
    EXPECT_TRUE(live.HasCopy());
}

// A copy cut short or otherwise broken is never offered as whole, and setting it aside keeps it.
TEST_F(RecoveryTest, DamagedCopiesAreNotWholeAndAreKeptAside)
{
    TFBDocument document;
    fillRichAlbum(document);
    TRecoveryRun run(root());
    run.WriteCopy(CaptureAlbum(document), QString());
    const QByteArray whole = contentOf(run.CopyPath());

    struct Case {
        const char *name;
        std::function<void(const QString &folder)> damage;
    };
    const Case cases[] = {
        {"cut short",
         [&](const QString &f) { writeFile(f + "/album.pmp", whole.left(whole.size() - 1000)); }},
        {"cut in a record header", [&](const QString &f) { writeFile(f + "/album.pmp", whole.left(100)); }},
        {"info missing", [](const QString &f) { QFile::remove(f + "/album.info"); }},
        {"a bad record kind",
         [&](const QString &f) {
             QByteArray bad = whole;
             bad[20] = 7;
             writeFile(f + "/album.pmp", bad);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = leaveAsCrashedRun(run, QStringLiteral("damaged"));
        c.damage(folder);
        const QByteArray damaged = contentOf(folder + "/album.pmp");
        std::vector<TLeftCopy> left = FindLeftCopies(root());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_FALSE(left[0].whole);
        const QString aside = SetLeftCopyAside(left[0], root());
        EXPECT_TRUE(aside.startsWith(root() + QStringLiteral("/damaged/")));
        EXPECT_EQ(contentOf(aside), damaged);
        EXPECT_TRUE(FindLeftCopies(root()).empty());
    }
}

// A state folder that cannot be made (here a file stands in its way) fails the copy with an error.
TEST_F(RecoveryTest, AnUnusableStateFolderFailsTheCopy)
{
    TFBDocument document;
    fillRichAlbum(document);
    writeFile(root(), "not a folder");
    TRecoveryRun run(root() + QStringLiteral("/below"));
    EXPECT_THROW(run.WriteCopy(CaptureAlbum(document), QString()), EError);
    EXPECT_FALSE(run.HasCopy());
}

TEST_F(RecoveryTest, ACleanEndLeavesNothing)
{
    TFBDocument document;
    fillRichAlbum(document);
    QString folder;
    {
        TRecoveryRun run(root());
        run.WriteCopy(CaptureAlbum(document), QString());
        folder = run.Folder();
        ASSERT_TRUE(QFileInfo::exists(run.CopyPath()));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(FindLeftCopies(root()).empty());
}
