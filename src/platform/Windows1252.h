#pragma once

#include <QByteArray>
#include <QString>

// Album files, clipboard payloads and language files without a byte-order mark keep their texts
// in the Windows-1252 code page. 0x80..0x9F are the curly quotes, dashes, the euro sign and
// friends there, not the Latin-1 control codes; a character the code page cannot hold becomes "?".
namespace Windows1252 {

QString toUnicode(const QByteArray &bytes);
QString toUnicode(const char *bytes, qsizetype length);
QChar toUnicode(unsigned char byte);

QByteArray fromUnicode(QStringView text);
// The code page byte of one character; '?' when it has none.
unsigned char fromUnicode(QChar character);
// Whether every character of the text exists in the code page.
bool canEncode(const QString &text);

} // namespace Windows1252
