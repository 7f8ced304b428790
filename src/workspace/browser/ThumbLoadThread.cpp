#include "workspace/browser/ThumbLoadThread.h"

#include "pictures/PictureCodec.h"
#include "workspace/browser/ThumbnailCache.h"

#include <QImageReader>
#include <QMutexLocker>
#include <cmath>

QSize ThumbnailSize(QSize picture, QSize box)
{
    int w = picture.width();
    int h = picture.height();
    if (w <= box.width() && h <= box.height())
        return picture;
    // Rounded to nearest, halves away from zero, in 64 bits.
    const auto scaled = [](int value, int numerator, int denominator) {
        return int(std::llround(double(int64_t(value) * numerator) / denominator));
    };
    const int fittedHeight = scaled(h, box.width(), w);
    if (fittedHeight > box.height())
        return {scaled(w, box.height(), h), box.height()};
    return {box.width(), fittedHeight};
}

bool IsPictureFile(const QFileInfo &file)
{
    static const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                           QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("png"),
                                           QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp")};
    return file.isFile() && !file.isHidden() && extensions.contains(file.suffix().toLower());
}

namespace {

bool turnsAQuarter(const QImageReader &reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// The size the reader's picture shows upright; invalid when its header cannot be read.
QSize uprightSize(QImageReader &reader)
{
    const QSize stored = reader.size();
    return stored.isValid() && turnsAQuarter(reader) ? stored.transposed() : stored;
}

// The picture decoded straight at its size in the box, upright; pictureSize its upright size.
QImage decodeScaled(const QString &path, QSize box, QSize &pictureSize)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize upright = uprightSize(reader);
    if (!upright.isValid())
        return {};
    // The reader scales before it turns the picture upright.
    const bool turned = turnsAQuarter(reader);
    const QSize size = ThumbnailSize(upright, box);
    reader.setScaledSize(turned ? size.transposed() : size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    pictureSize = upright;
    return image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage LoadThumbnail(const QString &path, QSize box, QSize &pictureSize)
{
    // A damaged file is shown without a thumbnail; what its decoder says is not for stderr.
    QStringList decoderMessages;
    const TDecoderMessages quiet(decoderMessages);
    pictureSize = {};
    // A box of device pixels on a dense screen takes the large thumbnails.
    const int flavour = ThumbnailCache::FlavourSize(std::max(box.width(), box.height()));
    QImage made = ThumbnailCache::Find(path, pictureSize, flavour);
    if (made.isNull()) {
        made = decodeScaled(path, {flavour, flavour}, pictureSize);
        if (made.isNull())
            return {};
        ThumbnailCache::Store(path, made, pictureSize);
    } else if (!pictureSize.isValid()) {
        // A thumbnail another program stored without the picture's size: the header has it.
        QImageReader reader(path);
        pictureSize = uprightSize(reader);
    }
    const QSize size = ThumbnailSize(pictureSize.isValid() ? pictureSize : made.size(), box);
    return made.size() == size ? made : made.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TThumbLoadThread::TThumbLoadThread(const TPicList &pictures, QSize box, std::function<void(int)> finished)
    : m_pictures(pictures), m_box(box), m_finished(std::move(finished)), m_taken(pictures.size(), false)
{
    // The first pictures of the list on top.
    for (int i = int(pictures.size()) - 1; i >= 0; --i)
        m_stack.push_back(i);
}

TThumbLoadThread::~TThumbLoadThread()
{
    Stop();
}

void TThumbLoadThread::Requeue(int index)
{
    if (index < 0 || index >= int(m_pictures.size()) || m_pictures[size_t(index)]->ready)
        return;
    QMutexLocker locker(&m_lock);
    m_stack.push_back(index);
}

void TThumbLoadThread::Stop()
{
    m_terminate = true;
    wait();
}

bool TThumbLoadThread::pop(int &index)
{
    QMutexLocker locker(&m_lock);
    while (!m_stack.empty()) {
        index = m_stack.back();
        m_stack.pop_back();
        if (!m_taken[size_t(index)]) {
            m_taken[size_t(index)] = true;
            return true;
        }
    }
    return false;
}

void TThumbLoadThread::run()
{
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int i = 1; i < QThread::idealThreadCount(); ++i) {
        helpers.emplace_back(QThread::create([this] { makeThumbnails(); }));
        helpers.back()->start(priority());
    }
    makeThumbnails();
    for (const auto &helper : helpers)
        helper->wait();
}

void TThumbLoadThread::makeThumbnails()
{
    int index = 0;
    while (!m_terminate && pop(index)) {
        TPicData &picture = *m_pictures[size_t(index)];
        picture.thumbnail = LoadThumbnail(picture.file.filePath(), m_box, picture.pictureSize);
        picture.ready = true;
        if (m_terminate)
            return;
        m_finished(index);
    }
}
