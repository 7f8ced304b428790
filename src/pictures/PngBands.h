#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

// Decoding a PNG straight to a smaller size, row by row with libpng: each decoded row is added
// into the row of the result it falls on and then dropped, so a picture whose header claims
// 15800 x 15800 pixels costs its reduced bitmap and a few rows, not a gigabyte. Reentrant.

struct TPngBands {
    enum Outcome { Decoded, Damaged, Interlaced };
    Outcome outcome = Damaged;
    // The picture at the size asked for, in its stored orientation: Format_ARGB32 when the PNG has
    // alpha, Format_RGB32 otherwise; with its colour profile (iCCP, or gAMA alone) attached.
    QImage image;
    QStringList messages; // what libpng said, instead of printing it
};

// An interlaced PNG is left alone (Interlaced): its passes need the whole picture at once.
TPngBands decodePngInBands(const QByteArray &data, QSize size);

// The PNG without its text chunks, which nothing here shows, and without a chunk that claims more
// bytes than follow it (and what comes after): libpng takes the memory a chunk claims before it
// reads it. Other data comes back as it is. Every PNG goes through this before a decoder sees it.
QByteArray WithoutTextChunks(const QByteArray &data);
