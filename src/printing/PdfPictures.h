#pragma once

#include "pictures/PictureCodec.h"

#include <deque>
#include <mutex>
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QIODevice>
#include <QThreadPool>
#include <vector>

class TPrinterDrawContext;

// The composed bitmaps of a PDF, encoded as JPEG on the thread pool while the pages go on. Qt's PDF
// writer would encode each of them on the drawing thread; it gets a stand-in of one pixel instead,
// tagged with the bitmap's number. The writer writes into this device, which passes the file on to
// the target as it comes, each stand-in's object replaced by its encoded bitmap as soon as that is
// ready, and the cross-reference table at the end fitted to the moved objects. A PDF image fills the
// same square of the page whatever its pixel size, so nothing else in the file changes but the
// offsets of what follows.
class TPdfPictures : public QIODevice
{
public:
    // The quality of the JPEGs it encodes: the album's own pictures have no more.
    static constexpr int JpegQuality = StoredJpegQuality;

    explicit TPdfPictures(QIODevice &target);
    ~TPdfPictures() override;
    TPdfPictures(const TPdfPictures &) = delete;
    TPdfPictures &operator=(const TPdfPictures &) = delete;

    // Lets the context draw its bitmaps and stored JPEGs through the stand-ins below, and compose
    // its bitmaps in the memory of those encoded.
    void StandInFor(TPrinterDrawContext &ctx);

    // A Format_ARGB32 bitmap of that size, its pixels undefined: in the memory of a bitmap already
    // encoded when one is large enough, since memory touched the first time costs the system more
    // than drawing into it.
    QImage NewBitmap(QSize size);

    // Starts encoding the bitmap (its alpha ignored) and returns what to draw in its place. Waits
    // while more bitmaps than the cores can take are still waiting, so memory stays bounded.
    QImage StandIn(const QImage &bitmap);
    // The same for a JPEG of that pixel size, embedded as it stands (neither decoded nor encoded).
    QImage StandIn(const QByteArray &jpeg, QSize size);

    // Once the writer is done: writes the rest of the file to the target, waiting for the last
    // bitmaps. Raises an EError when the target refused a write, the file is not laid out as the
    // writer lays it out or a stand-in is missing.
    void Finish();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct TEncoded {
        QByteArray Jpeg;
        QSize Size;
    };
    // What goes to the target next: bytes of the file as the writer wrote them, or the object of a
    // stand-in (its number among the stand-ins, its object number).
    struct TPiece {
        QByteArray Bytes;
        int StandIn = -1;
        int Object = 0;
        qint64 From = 0;   // where the stand-in's object lay in the writer's file
        qint64 Length = 0; // and its length there
    };
    // Where a stand-in's object lay in the writer's file, and how much longer its replacement is.
    struct TPlaced {
        qint64 From = 0;
        int Object = 0;
        qint64 Growth = 0;
    };
    struct TXref;
    struct TBitmapMemory;
    static TXref readXref(QByteArrayView tail, qint64 base);
    TEncoded encode(const QImage &bitmap);
    QByteArray takeSpare(std::vector<QByteArray> &spares, qsizetype least);
    void keepSpare(std::vector<QByteArray> &spares, QByteArray bytes);
    static void keepSpareBitmap(void *memory);
    static size_t mostEncoding();
    QImage standIn(QFuture<TEncoded> encoding);
    size_t encoding();
    void findStandIns();
    void takeStandIn(qsizetype comment, qsizetype end);
    void passOn();
    void writeReady(bool wait);
    void send(QByteArrayView bytes);
    void writeTable(const TXref &xref);

    QIODevice &m_target;
    std::vector<QFuture<TEncoded>> m_encodings; // by stand-in number; emptied once written
    std::vector<bool> m_found;                  // by stand-in number: its object was found
    size_t m_oldestEncoding = 0;                // the oldest stand-in that may still be being encoded
    std::deque<TPiece> m_pieces;
    std::vector<TPlaced> m_placed;
    QByteArray m_held;         // written by the writer, not yet passed on: the start of a stand-in, the table
    qint64 m_heldFrom = 0;     // where m_held starts in the writer's file
    qint64 m_searched = 0;     // how far the writer's file was searched for stand-ins
    qint64 m_endsSearched = 0; // how far it was searched for the ends of objects
    qint64 m_lastObjectEnd = 0; // the end of the last object found there
    qint64 m_sent = 0;          // bytes written to the target
    bool m_failed = false;      // the target refused a write or the file is not laid out as expected
    std::mutex m_spareMutex;
    std::vector<QByteArray> m_spareJpegs; // written out, their memory to be encoded into again
    std::vector<QByteArray> m_spareBitmaps; // encoded, their memory to be drawn into again
    QThreadPool m_encoders;               // its threads, below the drawing's priority, end with it
};
