/*
 * Writes PDF objects one after another to a device and keeps the byte offset at which each
 * numbered object starts. Object numbers come from Reserve, and Write or WriteStream fill them in
 * any order. Finish then writes the cross-reference table from those offsets and the trailer.
 * Every write goes through send, which counts the bytes and raises an EError when the device takes
 * fewer than it was given. The Pdf helpers format numbers, strings, references and deflated data
 * for the object bodies.
 */
#include "printing/PdfWriter.h"

#include "localization/Localize.h"
#include "platform/Error.h"

#include <cmath>

namespace {

// The message is registered for translation once, on the first failure, and is translated each
// time it is raised.
[[noreturn]] void notWritten()
{
    static const QString key = [] {
        const QString notWritten = QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden.");
        RegisterString(notWritten);
        return notWritten;
    }();
    throw EError(Translate(key));
}

} // namespace

TPdfWriter::TPdfWriter(QIODevice &target) : m_target(target)
{
    // The second line's bytes above 127 tell transfer programs that the file is binary.
    send(QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n"));
}

// Numbers start at 1 because entry 0 of the table is the free head. An offset of 0 means the
// object is not written yet, and no object can start there because the header comes first.
int TPdfWriter::Reserve()
{
    m_offsets.push_back(0);
    return int(m_offsets.size());
}

void TPdfWriter::begin(int object)
{
    // at() throws for a number that was never reserved.
    m_offsets.at(size_t(object - 1)) = m_written;
    send(QByteArray::number(object) + " 0 obj\n");
}

void TPdfWriter::Write(int object, const QByteArray &body)
{
    begin(object);
    send(body + "\nendobj\n");
}

void TPdfWriter::WriteStream(int object, const QByteArray &entries, const QByteArray &data)
{
    begin(object);
    send("<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    send(data);
    send(QByteArrayLiteral("\nendstream\nendobj\n"));
}

int TPdfWriter::Add(const QByteArray &body)
{
    const int object = Reserve();
    Write(object, body);
    return object;
}

int TPdfWriter::AddStream(const QByteArray &entries, const QByteArray &data)
{
    const int object = Reserve();
    WriteStream(object, entries, data);
    return object;
}

void TPdfWriter::Finish(int catalog, int info, const QByteArray &id)
{
    const qint64 table = m_written;
    // Every entry is 20 bytes: ten offset digits, a space, five generation digits, a space, the
    // flag, a space and a newline. /Size counts entry 0 as well, so three objects give "0 4".
    QByteArray xref = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : m_offsets) {
        if (offset == 0)
            throw EError(QStringLiteral("PDF: object reserved but not written"));
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    send(xref);
    const QByteArray hexId = "<" + id.toHex() + ">";
    send("trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + " /Root " +
         Pdf::Ref(catalog) + " /Info " + Pdf::Ref(info) + " /ID [" + hexId + " " + hexId + "] >>\nstartxref\n" +
         QByteArray::number(table) + "\n%%EOF\n");
}

void TPdfWriter::send(const QByteArray &bytes)
{
    if (m_target.write(bytes) != bytes.size())
        notWritten();
    m_written += bytes.size();
}

namespace Pdf {

QByteArray Number(double value)
{
    if (!std::isfinite(value))
        return "0";
    // For example, 1.5 becomes "1.5000" and then "1.5". A value of -0.00001 becomes "-0.0000",
    // then "-0", then "0".
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray Text(const QString &text)
{
    // Only printable ASCII counts here. Any other character, including a tab or a newline, makes
    // the whole string UTF-16 big-endian.
    const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
    QByteArray bytes;
    if (latin) {
        bytes = text.toLatin1();
    } else {
        bytes = QByteArrayLiteral("\xFE\xFF");
        for (const QChar c : text)
            bytes += char(c.unicode() >> 8), bytes += char(c.unicode() & 0xFF);
    }
    QByteArray escaped = "(";
    for (const char c : bytes) {
        // Parentheses and backslashes are escaped so they cannot end the literal early. CR and LF
        // bytes, including those inside UTF-16 code units, are written as \r and \n.
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        if (c == '\r' || c == '\n') {
            escaped += c == '\r' ? "\\r" : "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped + ")";
}

QByteArray Ref(int object)
{
    return QByteArray::number(object) + " 0 R";
}

QByteArray Deflate(const QByteArray &data)
{
    // qCompress puts the length before the zlib stream the filter takes.
    return qCompress(data, 6).mid(4);
}

} // namespace Pdf
