#include "platform/Windows1252.h"

#include <array>

namespace {

// Unicode code points of the bytes 0x80..0x9F; 0 where the code page leaves the byte unassigned
// (those bytes decode to the matching C1 control code so that nothing is lost on a round trip).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

namespace Windows1252 {

QChar toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(byte);
}

QString toUnicode(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
    return text;
}

QString toUnicode(const QByteArray &bytes)
{
    return toUnicode(bytes.constData(), bytes.size());
}

unsigned char fromUnicode(QChar character)
{
    const char16_t code = character.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<unsigned char>(code);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == code || (kHighControls[i] == 0 && code == 0x80 + i))
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

QByteArray fromUnicode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(fromUnicode(text[i]));
    return bytes;
}

bool canEncode(const QString &text)
{
    for (QChar character : text) {
        if (fromUnicode(character) == '?' && character != QLatin1Char('?'))
            return false;
    }
    return true;
}

} // namespace Windows1252
