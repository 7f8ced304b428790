#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QTemporaryFile>
#include <deque>
#include <vector>

class QIODevice;
class TPrinterDrawContext;

// The composed bitmaps of a PDF, encoded as JPEG on the thread pool while the pages go on. Qt's PDF
// writer would encode each of them on the drawing thread; it gets a stand-in of one pixel instead,
// tagged with the bitmap's number, and Embed() then copies the finished file with the encoded
// bitmaps in the place of their stand-ins. A PDF image fills the same square of the page whatever
// its pixel size, so nothing else in the file changes but the offsets of what follows.
class TPdfPictures
{
public:
    // The encoded bitmaps wait in memory up to this many bytes, the rest in a spill file.
    static constexpr qint64 DefaultKeptInMemory = 64 * 1024 * 1024;

    explicit TPdfPictures(qint64 keptInMemory = DefaultKeptInMemory);
    ~TPdfPictures();
    TPdfPictures(const TPdfPictures &) = delete;
    TPdfPictures &operator=(const TPdfPictures &) = delete;

    // Lets the context draw its bitmaps and stored JPEGs through the stand-ins below.
    void StandInFor(TPrinterDrawContext &ctx);

    // Starts encoding the bitmap (its alpha ignored) and returns what to draw in its place. Waits
    // while more bitmaps than the cores can take are still waiting, so memory stays bounded.
    QImage StandIn(const QImage &bitmap);
    // The same for a JPEG of that pixel size, embedded as it stands (neither decoded nor encoded).
    QImage StandIn(const QByteArray &jpeg, QSize size);

    // Writes the PDF that a writer made with these stand-ins to target, each replaced by its
    // encoded bitmap. Raises an EError when the file is not laid out as the writer lays it out or
    // a stand-in is missing.
    void Embed(const QByteArray &pdf, QIODevice &target);
    // The same for the PDF in the file drawn.
    void Embed(const QString &drawn, QIODevice &target);

private:
    struct TEncoded {
        QByteArray Jpeg;
        QSize Size;
        bool AsStored = false; // a stored JPEG: the picture manager holds its bytes anyway
    };
    // Where an encoded bitmap lies in the spill file, or its bytes in Jpeg while it waits in memory.
    struct TKept {
        qint64 Offset = 0;
        qint64 Length = 0;
        QSize Size;
        QByteArray Jpeg;
    };
    static TEncoded encode(const QImage &bitmap);
    QImage standIn(QFuture<TEncoded> encoding);
    void keepEncoded(size_t waiting);

    // The bitmaps being encoded, in order, after those kept.
    std::deque<QFuture<TEncoded>> m_encoded;
    std::vector<TKept> m_kept;
    // The encoded bitmaps beyond a budget in memory wait on disk until the file is finished.
    QTemporaryFile m_spill;
    qint64 m_keptInMemory;
    qint64 m_inMemory = 0; // bytes of the encoded bitmaps kept in memory
};
