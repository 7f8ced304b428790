#pragma once

#include "calendar/Kalender.h"
#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

// Tests of the album document: a clean picture manager around each test and a folder for the
// pictures and albums the test makes.
class DocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TBildmanager::Instance().Clear();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { TBildmanager::Instance().Clear(); }

    TBildmanager &pictures() { return TBildmanager::Instance(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A picture file of the size: a gradient with a mark in the top-left corner; PNG pictures
    // get an alpha channel that is transparent on the left half.
    QString pictureFile(const QString &name, int width, int height);
    // A JPEG file of noise that does not compress much, seeded for the same bytes each run.
    QString noisyJpeg(const QString &name, int width, int height, quint32 seed);

    // An album with every field away from its default: book mode, three pages, every element
    // class, a panorama link across the gutter, pictures with and without alpha, special days.
    void fillRichAlbum(TFBDocument &document);

    // The document as an album file's bytes.
    static QByteArray saved(TFBDocument &document);
    // Loads album bytes into the document.
    static void load(TFBDocument &document, const QByteArray &bytes);

private:
    QTemporaryDir m_dir;
};

// Every field of the two documents, their pages, elements, links and day lists, compared one
// by one (pictures by reference).
void ExpectSameDocument(const TFBDocument &expected, const TFBDocument &actual);

// A calendar record with every stored field changed from its default, each to its own value.
void ChangeEveryField(TKalenderData &data);
