#pragma once

#include <QString>

class QTextDocument;

// The bridge between a text element's RTF and the editor's QTextDocument.
//
// Reading goes through the same interpretation the page drawing uses, so the editor shows the
// fonts, sizes, styles, colours and paragraphs the page shows. Writing produces the small RTF
// dialect that reading understands: a font table, a colour table whose entry 0 is black, one
// paragraph per block (\pard, its alignment, \par between blocks) and every run opened by \plain
// with its font, size, style and colour. Text is plain ASCII; characters of Windows-1252 are
// written as \'xx, all others as \uN with a '?' for readers that do not know \u.
void RTFToDocument(const QString &rtf, QTextDocument &document);
QString DocumentToRTF(const QTextDocument &document);
