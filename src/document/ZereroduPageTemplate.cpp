/*
 * Copies page layouts, writes them as a binary stream and gives each layout style its list colour.
 * SaveToStream writes little-endian single-precision fields. Strings go as a 32-bit byte count
 * followed by Windows-1252 bytes, and box lists as a count followed by five floats per box.
 * LoadFromStream reads the fields back in the same order through LayoutReader, which checks every
 * read and every count against the bytes left and throws EError on failure. copyFrames copies
 * frames by their geometry alone.
 */
#include "document/ZereroduPageTemplate.h"

#include "platform/Error.h"
#include "platform/Windows1252.h"

#include <QDataStream>
#include <QIODevice>
#include <array>

namespace {

// One box in the stream is five single-precision floats: centre x, centre y, width, height and
// angle.
constexpr int kBoxBytes = 5 * 4;

// Replaces the contents of to with new frames that carry only the centre, size and angle of the
// frames in from; nothing else the frames hold is copied.
void copyFrames(const TFBElementList &from, TFBElementList &to)
{
    to.clear();
    for (const auto &element : from) {
        auto frame = std::make_unique<TFBPictureElement>(nullptr);
        frame->CenterX = element->CenterX;
        frame->CenterY = element->CenterY;
        frame->Width = element->Width;
        frame->Height = element->Height;
        frame->Angle = element->Angle;
        to.add(std::move(frame));
    }
}

// A 32-bit byte count, then the Windows-1252 bytes with no terminator, which is exactly what
// LayoutReader::string reads back.
void writeString(QDataStream &out, const QString &text)
{
    const QByteArray bytes = Windows1252::fromUnicode(text);
    out << qint32(bytes.size());
    out.writeRawData(bytes.constData(), int(bytes.size()));
}

void writeFrames(QDataStream &out, const TFBElementList &frames)
{
    out << qint32(frames.count());
    for (const auto &frame : frames)
        out << frame->CenterX << frame->CenterY << frame->Width << frame->Height << frame->Angle;
}

// Reads the layout stream and refuses what a stream of that length cannot hold.
class LayoutReader
{
public:
    // Little-endian and single precision, matching what SaveToStream writes.
    explicit LayoutReader(QIODevice &stream) : m_in(&stream)
    {
        m_in.setByteOrder(QDataStream::LittleEndian);
        m_in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    }

    float single()
    {
        float value = 0;
        m_in >> value;
        check();
        return value;
    }
    qint32 integer()
    {
        qint32 value = 0;
        m_in >> value;
        check();
        return value;
    }
    uint8_t byte()
    {
        quint8 value = 0;
        m_in >> value;
        check();
        return value;
    }
    QString string()
    {
        const qint32 length = integer();
        // A length longer than the bytes left is refused before the buffer is allocated, so a
        // damaged count cannot request a huge buffer.
        if (length < 0 || length > remaining())
            fail();
        QByteArray bytes(length, Qt::Uninitialized);
        if (m_in.readRawData(bytes.data(), length) != length)
            fail();
        return Windows1252::toUnicode(bytes);
    }
    void frames(TFBElementList &list)
    {
        const qint32 count = integer();
        // A count is refused when its boxes could not fit in the bytes left: with 100 bytes left,
        // at most 5 boxes pass.
        if (count < 0 || count > remaining() / kBoxBytes)
            fail();
        for (qint32 i = 0; i < count; ++i) {
            auto frame = std::make_unique<TFBPictureElement>(nullptr);
            frame->CenterX = single();
            frame->CenterY = single();
            frame->Width = single();
            frame->Height = single();
            frame->Angle = single();
            list.add(std::move(frame));
        }
    }

private:
    qint64 remaining() const { return m_in.device()->bytesAvailable(); }
    void check()
    {
        if (m_in.status() != QDataStream::Ok)
            fail();
    }
    [[noreturn]] static void fail() { throw EError(QStringLiteral("Ungültiges Seitenlayout")); }

    QDataStream m_in;
};

} // namespace

void TFBPageTemplate::AddFrame(float left, float top, float width, float height)
{
    auto frame = std::make_unique<TFBPictureElement>(nullptr);
    // The frame stores its centre, so left 10 and width 40 give CenterX 30.
    frame->CenterX = left + width / 2;
    frame->CenterY = top + height / 2;
    frame->Width = width;
    frame->Height = height;
    Frames.add(std::move(frame));
}

std::unique_ptr<TFBPageTemplate> TFBPageTemplate::Clone() const
{
    // Unlike LoadFromStream, this also copies Name; the boxes become new frames with the same
    // geometry.
    auto copy = std::make_unique<TFBPageTemplate>();
    copyFrames(Frames, copy->Frames);
    copyFrames(LeftFrames, copy->LeftFrames);
    copy->LayoutTypes = LayoutTypes;
    copy->Width = Width;
    copy->Height = Height;
    copy->Caption = Caption;
    copy->LayoutStil = LayoutStil;
    copy->IsSpread = IsSpread;
    copy->Name = Name;
    return copy;
}

void TFBPageTemplate::SaveToStream(QIODevice &stream) const
{
    QDataStream out(&stream);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << Width << Height;
    writeString(out, Caption);
    out << quint8(IsSpread ? 1 : 0);
    writeString(out, LayoutTypenToString(LayoutTypes));
    out << qint32(LayoutStil);
    writeFrames(out, Frames);
    writeFrames(out, LeftFrames);
}

void TFBPageTemplate::LoadFromStream(QIODevice &stream)
{
    LayoutReader in(stream);
    // Everything is read into this temporary first, so a throw from any read leaves this layout
    // untouched; the fields are copied over only after the last box has been read.
    TFBPageTemplate read;
    read.Width = in.single();
    read.Height = in.single();
    read.Caption = in.string();
    read.IsSpread = in.byte() != 0;
    const QString types = in.string();
    // An empty text keeps the default LayoutTypes of a new layout, and those then replace the
    // current types as well.
    if (!types.isEmpty())
        read.LayoutTypes = LayoutTypenFromString(types);
    // Stored as 32 bits but kept as its low byte, so 258 becomes 2.
    read.LayoutStil = uint8_t(in.integer());
    in.frames(read.Frames);
    in.frames(read.LeftFrames);

    copyFrames(read.Frames, Frames);
    copyFrames(read.LeftFrames, LeftFrames);
    LayoutTypes = read.LayoutTypes;
    Width = read.Width;
    Height = read.Height;
    Caption = read.Caption;
    IsSpread = read.IsSpread;
    LayoutStil = read.LayoutStil;
}

uint32_t LayoutListItemColor(uint8_t layoutStil)
{
    static constexpr std::array<uint32_t, 10> colors = {0xFFFFFF, 0xE0FFFF, 0xFFE0FF, 0xFFFFE0, 0xE0E0FF,
                                                        0xE0FFE0, 0xFFE0E0, 0xC0E0E0, 0xE0E0C0, 0x80FF80};
    // A style past the end of the table gets the colour of style 0.
    return layoutStil < colors.size() ? colors[layoutStil] : colors[0];
}
