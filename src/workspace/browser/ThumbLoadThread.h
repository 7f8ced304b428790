#pragma once

#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The size a picture gets as a thumbnail in the box: fitted with its aspect, never enlarged.
QSize ThumbnailSize(QSize picture, QSize box);
// Whether the picture browser lists the file: a file (not hidden) with a picture extension.
bool IsPictureFile(const QFileInfo &file);
// The thumbnail of the file in the box, upright by its EXIF orientation: from the desktop's
// thumbnail cache when it holds a valid one, else decoded straight at the cache's size (a JPEG is
// decoded scaled down, never in full) and stored there. A null image when it does not decode;
// pictureSize is the picture's own size, invalid then.
QImage LoadThumbnail(const QString &path, QSize box, QSize &pictureSize);

// One file of the picture browser. The loader writes pictureSize and thumbnail and then sets
// ready; the user-interface thread reads them only once it sees ready.
struct TPicData {
    QFileInfo file;
    QSize pictureSize;
    QImage thumbnail;
    std::atomic<bool> ready = false;
};
using TPicList = std::vector<std::unique_ptr<TPicData>>;

// Makes the thumbnails of a picture list on its own threads, one per core, the last requested
// first: the list view requeues what it paints, so the pictures in sight come next. Each picture
// is made once. finished(index) runs on one of the loader's threads after a thumbnail is ready
// (the caller posts it on); after Stop() no further call comes. The caller keeps the list alive
// and unchanged until the loader has stopped.
class TThumbLoadThread : public QThread
{
public:
    TThumbLoadThread(const TPicList &pictures, QSize box, std::function<void(int)> finished);
    ~TThumbLoadThread() override;

    // Asks for the picture next; nothing when it is ready already.
    void Requeue(int index);
    // Sets the terminate flag and waits for the picture in hand.
    void Stop();

protected:
    void run() override;

private:
    bool pop(int &index);
    void makeThumbnails();

    const TPicList &m_pictures;
    const QSize m_box;
    const std::function<void(int)> m_finished;
    QMutex m_lock;
    std::vector<int> m_stack;
    std::vector<bool> m_taken; // by one of the threads, so that no other makes it again
    std::atomic<bool> m_terminate = false;
};
