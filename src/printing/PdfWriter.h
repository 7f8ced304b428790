#pragma once

#include <QByteArray>
#include <QIODevice>
#include <vector>

// The bytes of PDF objects, written one after another to a device, and the cross-reference table
// that finds them. Every object is ours: the writer adds nothing but the header, the table and the
// trailer.
class TPdfWriter
{
public:
    // Writes the header; raises an EError when the device refuses a write, here or later.
    explicit TPdfWriter(QIODevice &target);

    // A new object number, for an object written later (or referred to before it is written).
    int Reserve();
    // Writes the object with that number: body is its dictionary, array or value.
    void Write(int object, const QByteArray &body);
    // A stream object: entries are the dictionary's keys besides /Length, data is stored as given.
    void WriteStream(int object, const QByteArray &entries, const QByteArray &data);
    int Add(const QByteArray &body);
    int AddStream(const QByteArray &entries, const QByteArray &data);
    // The table and the trailer naming the catalog, the document information and the ID.
    void Finish(int catalog, int info, const QByteArray &id);

private:
    void send(const QByteArray &bytes);
    void begin(int object);

    QIODevice &m_target;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets; // by object number - 1; 0 while not written
};

// PDF syntax for numbers, strings and references.
namespace Pdf {
// A number with at most four decimals and no exponent.
QByteArray Number(double value);
// A literal string, PDFDocEncoding where the text fits it, else UTF-16 with its byte order mark.
QByteArray Text(const QString &text);
QByteArray Ref(int object);
// Deflated data (for /FlateDecode).
QByteArray Deflate(const QByteArray &data);
} // namespace Pdf
