#pragma once

#include <fcntl.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// A file system of a few hundred kilobytes of its own on a folder, to fill up for real: a tmpfs
// mounted in a mount namespace of the calling thread, so nobody else sees it and it goes with the
// test. Mounting takes the right to administer the system; without it IsMounted() is false and
// the test says so and skips.
class TSmallDisk
{
public:
    explicit TSmallDisk(const QString &folder, int kilobytes = 512) : m_folder(QFile::encodeName(folder))
    {
        static thread_local const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QByteArray size = "size=" + QByteArray::number(kilobytes) + 'k';
        m_mounted = ownNamespace && ::mount("dz-small-disk", m_folder.constData(), "tmpfs", 0, size.constData()) == 0;
    }
    ~TSmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    bool IsMounted() const { return m_mounted; }

    // Takes every byte left with a file of its own.
    void Fill() const
    {
        const int descriptor = ::open((m_folder + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const QByteArray block(4096, 'x');
        while (::write(descriptor, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(descriptor);
    }
    // Gives back what Fill took.
    void Empty() const { ::unlink((m_folder + "/filler").constData()); }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
