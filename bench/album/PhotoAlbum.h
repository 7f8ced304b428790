#pragma once

#include "document/ZereroduDocument.h"

#include <algorithm>
#include <chrono>
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <vector>

constexpr int PictureCount = 100;
constexpr QSize PictureSize(2304, 1536); // 3.54 megapixels, below the reduction size

// An album of one page per picture, each page with one frame showing its photo. The document
// lives for the whole run: the save benchmark writes it, the load benchmark reads it back into it.
struct Album {
    QTemporaryDir dir;
    QList<QByteArray> jpegs;
    TFBDocument document;
    QString path;
    qint64 fileBytes = 0;

    Album();
};

// The one album of the run, made on first use.
inline Album &album()
{
    static Album instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
