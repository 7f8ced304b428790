/*
 * Tests how album bytes become a document: hand-built containers holding single keys, saved albums
 * cut or corrupted at record boundaries, and numbers or counts far out of range. Each case loads
 * through the fixture's load helper or through LoadAlbum on a real file. HandMadeAlbum writes keys
 * into a memory data file over a QBuffer and returns the flushed bytes, so a test can build files
 * the program would never save itself. The checks expect damaged keys to take their defaults or be
 * skipped, and container damage to raise EError with the format message. List counts must stay
 * within what the file holds. The picture manager is a singleton, so cases that look up pictures
 * clear it first.
 */
#include "document/AlbumFile.h"
#include "DocumentFixture.h"
#include "platform/Error.h"

#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// A container made key by key, for files the program would not write itself.
class HandMadeAlbum
{
public:
    // The file writes into m_buffer, so the buffer must already exist. Declaring m_buffer before
    // m_file gets that order at construction, and the reverse order at destruction.
    HandMadeAlbum() : m_file(std::make_unique<TMemoryDataFile>(&m_buffer)) {}
    TCustomDataFile &file() { return *m_file; }
    QByteArray bytes()
    {
        // Flush moves anything the data file still holds into the buffer before its bytes are
        // taken.
        m_file->Flush();
        return m_buffer.data();
    }
    // One page with one picture frame whose own keys are written by extra.
    void pageWithFrame(const std::function<void(TCustomDataFile &, const QString &)> &extra = {})
    {
        // Sections are slash paths and "Anzahl" holds a list's length. Only the counts and the
        // class name are written here; every other frame key is left to extra, so a case without
        // extra sees the element defaults.
        m_file->WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), 1);
        m_file->WriteInteger(QStringLiteral("Doc/Pages/Page0/Piclist"), QStringLiteral("Anzahl"), 1);
        const QString frame = QStringLiteral("Doc/Pages/Page0/Piclist/Pic0");
        m_file->WriteString(frame, QStringLiteral("Classname"), QStringLiteral("TFBPictureElement"));
        if (extra)
            extra(*m_file, frame);
    }

private:
    QBuffer m_buffer;
    std::unique_ptr<TMemoryDataFile> m_file;
};

} // namespace

TEST_F(DocumentTest, AContainerWithoutKeysLoadsAsOneEmptyBookPageWithTheFileDefaults)
{
    HandMadeAlbum album;
    TFBDocument document;
    // Set beforehand so the final check shows that loading clears it.
    document.Modified = true;
    load(document, album.bytes());
    ASSERT_EQ(document.Pages.count(), 1);
    EXPECT_FALSE(document.Pages.at(0)->HasContent());
    EXPECT_EQ(document.PageWidth, 148.5f);
    EXPECT_EQ(document.PageHeight, 210.0f);
    EXPECT_EQ(document.ScreenMode, 1);
    EXPECT_EQ(document.DocType, 1);
    EXPECT_EQ(document.PrintPaperName, QStringLiteral("ID_DINA4"));
    EXPECT_EQ(document.PrintPaperType, document.PaperTypeText());
    // 0x3FFF has the low fourteen bits set.
    EXPECT_EQ(document.Layouttypen.to_ulong(), 0x3FFFu);
    EXPECT_EQ(document.ScreenQuerformatWinkel, 90.0f);
    EXPECT_EQ(document.DocVersion, 4);
    EXPECT_FALSE(document.Modified);
    EXPECT_EQ(document.Pages.at(0)->Seitenfarbe, 0xFFFFFFu);
}

TEST_F(DocumentTest, OldVersionsDeriveThePrintSettingAndTheLayoutStyle)
{
    struct Case {
        int version;
        const char *name;
        const char *subTyp;
        int storedSetting, storedStil;
        int setting, stil;
    };
    // Versions 1 and 2 derive PrintSetting from the document name and LayoutStil from the
    // sub-type, keeping the stored value when nothing matches; version 3 keeps both stored values.
    // For example, version 2 with "TorvaExtra" stores style 4 but loads 9, while "Unbekannt"
    // matches nothing and keeps its 4.
    const Case cases[] = {
        {1, "Photobook 8:5 - Tradition", "Tradition", 0, 0, 2, 1},
        {1, "Mein PocketBooklet", "", 9, 0, 1, 0},
        {1, "Q5 10x15", "", 9, 0, 3, 0},
        {1, "photobook", "", 9, 0, 9, 0},               // the names are compared case-sensitively
        {2, "Photobook 8:5", "Verticon R", 6, 0, 6, 3}, // "Verticon" comes first in the table
        {2, "", "TorvaExtra", 0, 4, 0, 9},
        {2, "", "Unbekannt", 0, 4, 0, 4},
        {3, "PocketBooklet", "Horizon", 5, 7, 5, 7}, // a current file keeps what it says
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.subTyp);
        HandMadeAlbum album;
        album.file().WriteInteger(QStringLiteral("Doc"), QStringLiteral("DocVersion"), c.version);
        album.file().WriteString(QStringLiteral("Doc"), QStringLiteral("Dokumentname"),
                                 QString::fromUtf8(c.name));
        album.file().WriteInteger(QStringLiteral("Doc"), QStringLiteral("PrintSetting"), c.storedSetting);
        album.file().WriteString(QStringLiteral("Doc"), QStringLiteral("LayoutSubTyp"),
                                 QString::fromUtf8(c.subTyp));
        album.file().WriteInteger(QStringLiteral("Doc"), QStringLiteral("LayoutStil"), c.storedStil);
        TFBDocument document;
        load(document, album.bytes());
        EXPECT_EQ(document.PrintSetting, c.setting);
        EXPECT_EQ(document.LayoutStil, c.stil);
        // Whatever version a file states, the loaded document is version 4.
        EXPECT_EQ(document.DocVersion, 4);
    }
}

TEST_F(DocumentTest, DamagedKeysLoadWithTheirDefaultsOrAreSkipped)
{
    struct Case {
        const char *what;
        std::function<void(HandMadeAlbum &)> write;
        std::function<void(const TFBDocument &)> check;
    };
    // Every case that calls this writes its page through pageWithFrame, so page 0 and its first
    // picture exist.
    const auto frameOf = [](const TFBDocument &d) { return d.Pages.at(0)->Picture(0); };
    const Case cases[] = {
        {"zoom below 1 and offset below 0 are clamped",
         [](HandMadeAlbum &a) {
             a.pageWithFrame([](TCustomDataFile &f, const QString &s) {
                 // Zoom is held to 1..4 and offsets to 0..1. Here 0.5 becomes 1, -0.2 becomes 0
                 // and 7 becomes 1.
                 f.WriteFloat(s, QStringLiteral("Zoom"), 0.5);
                 f.WriteFloat(s, QStringLiteral("OffsetX"), -0.2);
                 f.WriteFloat(s, QStringLiteral("OffsetY"), 7);
             });
         },
         [&](const TFBDocument &d) {
             EXPECT_EQ(frameOf(d)->Zoom(), 1.0f);
             EXPECT_EQ(frameOf(d)->OffsetX(), 0.0f);
             EXPECT_EQ(frameOf(d)->OffsetY(), 1.0f);
         }},
        {"zoom above 4 is clamped",
         [](HandMadeAlbum &a) {
             a.pageWithFrame(
                 [](TCustomDataFile &f, const QString &s) { f.WriteFloat(s, QStringLiteral("Zoom"), 9); });
         },
         [&](const TFBDocument &d) { EXPECT_EQ(frameOf(d)->Zoom(), 4.0f); }},
        {"missing frame keys take the defaults", [](HandMadeAlbum &a) { a.pageWithFrame(); },
         [&](const TFBDocument &d) {
             // A frame with nothing but its class name gets width 10, angle 0, offset 0.5,
             // RefIndex -1 and can zoom and track.
             const TFBPictureElement *frame = frameOf(d);
             EXPECT_EQ(frame->Width, 10.0f);
             EXPECT_EQ(frame->Angle, 0.0f);
             EXPECT_TRUE(frame->CanZoomAndTrack());
             EXPECT_EQ(frame->OffsetX(), 0.5f);
             EXPECT_EQ(frame->RefIndex(), -1);
         }},
        {"unknown and missing class names are skipped",
         [](HandMadeAlbum &a) {
             TCustomDataFile &f = a.file();
             f.WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), 1);
             // Four elements: an unknown class, one with no class name at all, the right name in
             // lower case, and the right name. Only the last loads, so names are matched exactly.
             f.WriteInteger(QStringLiteral("Doc/Pages/Page0/Elementlist"), QStringLiteral("Anzahl"), 4);
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Elementlist/Element0"),
                           QStringLiteral("Classname"), QStringLiteral("TFBVideoElement"));
             f.WriteFloat(QStringLiteral("Doc/Pages/Page0/Elementlist/Element1"), QStringLiteral("Width"), 5);
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Elementlist/Element2"),
                           QStringLiteral("Classname"), QStringLiteral("tfbtextelement"));
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Elementlist/Element3"),
                           QStringLiteral("Classname"), QStringLiteral("TFBTextElement"));
         },
         [](const TFBDocument &d) {
             ASSERT_EQ(d.Pages.at(0)->Elementlist.count(), 1);
             EXPECT_EQ(d.Pages.at(0)->Elementlist.at(0)->ClassName(), QStringLiteral("TFBTextElement"));
         }},
        {"an element of a class that belongs in another list is skipped",
         [](HandMadeAlbum &a) {
             TCustomDataFile &f = a.file();
             f.WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), 1);
             // The picture list keeps only picture elements. The text element and the base element
             // are dropped, and Pic2 becomes index 0.
             f.WriteInteger(QStringLiteral("Doc/Pages/Page0/Piclist"), QStringLiteral("Anzahl"), 3);
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Piclist/Pic0"), QStringLiteral("Classname"),
                           QStringLiteral("TFBTextElement"));
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Piclist/Pic1"), QStringLiteral("Classname"),
                           QStringLiteral("TFBElement"));
             f.WriteString(QStringLiteral("Doc/Pages/Page0/Piclist/Pic2"), QStringLiteral("Classname"),
                           QStringLiteral("TFBPictureElement"));
         },
         [](const TFBDocument &d) {
             ASSERT_EQ(d.Pages.at(0)->Piclist.count(), 1);
             EXPECT_NE(d.Pages.at(0)->Picture(0), nullptr);
         }},
        {"link members out of range are skipped",
         [](HandMadeAlbum &a) {
             a.pageWithFrame();
             TCustomDataFile &f = a.file();
             f.WriteInteger(QStringLiteral("Doc/PictureLinkList"), QStringLiteral("Anzahl"), 1);
             const QString list = QStringLiteral("Doc/PictureLinkList/Link0/List");
             f.WriteInteger(list, QStringLiteral("Anzahl"), 5);
             // Only (0, 0) names the frame that exists. A -1 or a too-large index in either place
             // drops that member, so the link loads with one member that points back to it.
             const int members[][2] = {{0, 0}, {-1, 0}, {0, 1}, {1, 0}, {0, -1}};
             for (int j = 0; j < 5; ++j) {
                 f.WriteInteger(list + QStringLiteral("/Pic%1").arg(j), QStringLiteral("PageIndex"),
                                members[j][0]);
                 f.WriteInteger(list + QStringLiteral("/Pic%1").arg(j), QStringLiteral("PicIndex"),
                                members[j][1]);
             }
         },
         [&](const TFBDocument &d) {
             ASSERT_EQ(d.PictureLinks.count(), 1);
             ASSERT_EQ(d.PictureLinks.at(0)->Count(), 1);
             EXPECT_EQ(frameOf(d)->Link(), d.PictureLinks.at(0));
         }},
        {"a frame claimed by two links stays with the first",
         [](HandMadeAlbum &a) {
             a.pageWithFrame();
             TCustomDataFile &f = a.file();
             // Both links name frame 0. The first takes it; the second still loads, but with no
             // members.
             f.WriteInteger(QStringLiteral("Doc/PictureLinkList"), QStringLiteral("Anzahl"), 2);
             for (int k = 0; k < 2; ++k) {
                 const QString list = QStringLiteral("Doc/PictureLinkList/Link%1/List").arg(k);
                 f.WriteInteger(list, QStringLiteral("Anzahl"), 1);
                 f.WriteInteger(list + QStringLiteral("/Pic0"), QStringLiteral("PageIndex"), 0);
                 f.WriteInteger(list + QStringLiteral("/Pic0"), QStringLiteral("PicIndex"), 0);
             }
         },
         [&](const TFBDocument &d) {
             ASSERT_EQ(d.PictureLinks.count(), 2);
             EXPECT_EQ(d.PictureLinks.at(0)->Count(), 1);
             EXPECT_EQ(d.PictureLinks.at(1)->Count(), 0);
             EXPECT_EQ(frameOf(d)->Link(), d.PictureLinks.at(0));
         }},
        {"an unknown layout type ends the list",
         [](HandMadeAlbum &a) {
             // Reading stops at the first name it does not know, here the second. Only
             // ltPhotoBook46 is set, and ltDINA4 is lost whether or not it is known.
             a.file().WriteString(QStringLiteral("Doc"), QStringLiteral("Layouttypen"),
                                  QStringLiteral("[ltPhotoBook46,ltPostkarte,ltDINA4]"));
         },
         [](const TFBDocument &d) { EXPECT_EQ(d.Layouttypen, TFBLayoutTypen().set(ltPhotoBook46)); }},
        {"an empty layout type text keeps all types",
         [](HandMadeAlbum &a) {
             // An empty text gives the same full set as the default in the keyless container.
             a.file().WriteString(QStringLiteral("Doc"), QStringLiteral("Layouttypen"), QString());
         },
         [](const TFBDocument &d) { EXPECT_EQ(d.Layouttypen.to_ulong(), 0x3FFFu); }},
        {"a picture payload that is no picture opens as an empty 0 x 0 picture",
         [](HandMadeAlbum &a) {
             a.pageWithFrame([](TCustomDataFile &f, const QString &s) {
                 f.WriteInteger(s, QStringLiteral("RefIndex"), 0);
             });
             TCustomDataFile &f = a.file();
             // The frame refers to entry 0, whose File payload is no image. The entry still loads,
             // sized 0 × 0. The frame counts as having a picture but has an empty source rectangle
             // and an effective resolution of 0.
             f.WriteInteger(QStringLiteral("BildManager"), QStringLiteral("Anzahl"), 1);
             f.WriteInteger(QStringLiteral("BildManager/Bild0"), QStringLiteral("RefCount"), 1);
             f.WriteInteger(QStringLiteral("BildManager/Bild0"), QStringLiteral("RefIndex"), 0);
             f.WriteBytes(QStringLiteral("BildManager/Bild0"), QStringLiteral("File"),
                          QByteArray("no picture at all"));
         },
         [&](const TFBDocument &d) {
             const TBildManagerListItem *entry = TBildmanager::Instance().Find(0);
             ASSERT_NE(entry, nullptr);
             EXPECT_EQ(entry->PicWidth, 0);
             EXPECT_EQ(entry->PicHeight, 0);
             EXPECT_TRUE(frameOf(d)->HasPicture());
             EXPECT_TRUE(frameOf(d)->SourceRect(false).IsEmpty());
             EXPECT_EQ(frameOf(d)->EffectiveResolution(), 0);
         }},
        {"counts far beyond what the file holds load what is there",
         [](HandMadeAlbum &a) {
             TCustomDataFile &f = a.file();
             // Two billion pages, frames and links are claimed with no records behind them. The
             // load must not try to build them, and at most five pages and five links come out.
             f.WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), 2000000000);
             f.WriteInteger(QStringLiteral("Doc/Pages/Page0/Piclist"), QStringLiteral("Anzahl"), 2000000000);
             f.WriteInteger(QStringLiteral("Doc/PictureLinkList"), QStringLiteral("Anzahl"), 2000000000);
         },
         [](const TFBDocument &d) {
             EXPECT_LE(d.Pages.count(), 5);
             EXPECT_LE(d.PictureLinks.count(), 5);
         }},
        {"negative counts load nothing",
         [](HandMadeAlbum &a) {
             // Unlike the keyless container, which gets one page, a count that is present but
             // negative gives none.
             a.file().WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), -3);
         },
         [](const TFBDocument &d) { EXPECT_EQ(d.Pages.count(), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case because the manager outlives each document, and the picture case looks
        // up entry 0.
        TBildmanager::Instance().Clear();
        HandMadeAlbum album;
        c.write(album);
        TFBDocument document;
        load(document, album.bytes());
        c.check(document);
    }
}

// Damage to the container itself: the load fails with the format error, or reads what is there.
TEST_F(DocumentTest, AlbumFilesCutOrCorruptedNeverLoadBeyondWhatTheyHold)
{
    TFBDocument original;
    fillRichAlbum(original);
    const QByteArray album = saved(original);

    // Record boundaries, found by walking the headers.
    std::vector<qsizetype> boundaries;
    // Record headers start after the file header. Each record spans its header plus a payload
    // whose length is a little-endian 32-bit value at byte 164 of the header. The walk stops when
    // a whole header no longer fits.
    for (qsizetype pos = TCustomDataFile::FileHeaderSize;
         pos + TCustomDataFile::RecordHeaderSize <= album.size();) {
        boundaries.push_back(pos);
        pos += TCustomDataFile::RecordHeaderSize + qFromLittleEndian<qint32>(album.constData() + pos + 164);
    }
    // More than 200 records means hundreds of cuts below.
    ASSERT_GT(boundaries.size(), 200u);

    const QString file = path(QStringLiteral("cut.pmp"));
    // Goes through LoadAlbum on a real file, unlike the load helper, which takes bytes. An ASSERT
    // in here ends only the lambda.
    const auto loadFile = [&](const QByteArray &bytes, TFBDocument &document) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        LoadAlbum(document, file);
    };
    for (const qsizetype boundary : boundaries) {
        // At the boundary, inside the header and inside the payload.
        for (const qsizetype cut :
             {boundary, boundary + 100, boundary + TCustomDataFile::RecordHeaderSize + 3}) {
            if (cut >= album.size())
                continue;
            SCOPED_TRACE(cut);
            TFBDocument document;
            // A cut file loads without throwing. It yields no more than the rich album's three
            // pages, and no link may hold a frame that does not point back to it.
            ASSERT_NO_THROW(loadFile(album.left(cut), document));
            ASSERT_LE(document.Pages.count(), 3);
            for (const auto &link : document.PictureLinks) {
                for (const TFBPictureElement *member : link->Elements)
                    ASSERT_EQ(member->Link(), link.get());
            }
        }
    }

    struct Damage {
        const char *what;
        qint32 value;
        int offsetInHeader;
        bool fails;
    };
    // Each value is written little-endian at its offset in a record header. Record kinds 2 and 0,
    // and a negative size, must fail with the format error; an oversized payload length must still
    // load.
    const Damage damages[] = {
        {"record kind 2", 2, 0, true},
        {"record kind 0", 0, 0, true},
        {"negative payload size", -5, 164, true},
        {"payload size past the end", 0x7FFFFFF0, 164, false},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.what);
        // Damage goes into the first, the middle and the last record.
        for (const size_t record : {size_t(0), boundaries.size() / 2, boundaries.size() - 1}) {
            QByteArray bytes = album;
            qToLittleEndian<qint32>(damage.value, bytes.data() + boundaries[record] + damage.offsetInHeader);
            TFBDocument document;
            if (damage.fails) {
                // A load that returns is a failure. Any exception other than EError escapes and
                // fails the test.
                try {
                    loadFile(bytes, document);
                    ADD_FAILURE() << "loaded";
                } catch (const EError &error) {
                    EXPECT_EQ(error.message(), QStringLiteral("Invalid file format."));
                }
            } else {
                EXPECT_NO_THROW(loadFile(bytes, document));
            }
        }
    }
}

TEST_F(DocumentTest, OnlyAlbumFilesLoad)
{
    TFBDocument document;
    const QString missing = path(QStringLiteral("nowhere.pmp"));
    // A missing file throws, and the failed load must not create it.
    EXPECT_THROW(LoadAlbum(document, missing), EError);
    EXPECT_FALSE(QFile::exists(missing));
    // The folder itself is no album either.
    EXPECT_THROW(LoadAlbum(document, QFileInfo(missing).path()), EError);

    // A picture or a text file is no album, though a container would read it as an empty one.
    const QString picture = pictureFile(QStringLiteral("photo.jpg"), 20, 10);
    // Kept so the end of the test can show that the failed load left the picture file unchanged.
    const QByteArray pictureBytes = [&] {
        QFile file(picture);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_THROW(LoadAlbum(document, picture), EError);
    QFile text(path(QStringLiteral("notes.pmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("garbage\n");
    text.close();
    EXPECT_THROW(LoadAlbum(document, text.fileName()), EError);
    // After failed loads the document has taken no file name.
    EXPECT_TRUE(document.FileName.isEmpty());
    QFile after(picture);
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), pictureBytes);
}

TEST_F(DocumentTest, ListCountsAreCappedByTheRecordsTheFileHoldsPlusAFloor)
{
    const QString file = path(QStringLiteral("counts.pmp"));
    const auto loadAlbum = [&](const std::function<void(TCustomDataFile &)> &write) {
        // Removed first so each album is written into a fresh file.
        QFile::remove(file);
        {
            // The inner scope ends the data file before LoadAlbum opens the same path.
            TDataFile album(file);
            write(album);
        }
        auto document = std::make_unique<TFBDocument>();
        LoadAlbum(*document, file);
        return document;
    };
    const QString pages = QStringLiteral("Doc/Pages");
    const QString anzahl = QStringLiteral("Anzahl");

    // A small file naming pages that have no records of their own still loads every one of them.
    EXPECT_EQ(loadAlbum([&](TCustomDataFile &f) { f.WriteInteger(pages, anzahl, 30); })->Pages.count(), 30);

    // Padding, in one record or in fifty thousand small ones, buys no pages: only records of the
    // pages themselves do.
    const auto padded = [&](int records, int payload) {
        return loadAlbum([&](TCustomDataFile &f) {
            f.WriteInteger(pages, anzahl, std::numeric_limits<qint32>::max());
            for (int i = 0; i < records; ++i)
                f.WriteBytes(QStringLiteral("Padding"), QString::number(i), QByteArray(payload, 'x'));
        });
    };
    // 8 << 20 is one payload of 8,388,608 bytes. Neither that nor 50,000 empty records raises the
    // page count above the floor.
    EXPECT_EQ(padded(1, 8 << 20)->Pages.count(), TItemBudget::ItemsWithoutRecords);
    EXPECT_EQ(padded(50000, 0)->Pages.count(), TItemBudget::ItemsWithoutRecords);

    // Pages with records load however many there are; the floor still serves those without.
    const auto document = loadAlbum([&](TCustomDataFile &f) {
        f.WriteInteger(pages, anzahl, std::numeric_limits<qint32>::max());
        for (int n = 0; n < 6000; ++n)
            f.WriteInteger(pages + QStringLiteral("/Page%1").arg(n), QStringLiteral("Seitenfarbe"), n);
    });
    // 6000 pages have their own records, and the floor adds the same number of record-less pages
    // as the padded files got.
    EXPECT_EQ(document->Pages.count(), 6000 + TItemBudget::ItemsWithoutRecords);
    // Seitenfarbe 5999 on page 5999 shows each record reached the page of its own index.
    EXPECT_EQ(document->Pages.at(5999)->Seitenfarbe, 5999u);
}

TEST_F(DocumentTest, NumbersBeyondSaneRangesAreClampedWhenLoaded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *ident;
        double stored;
        std::function<float(const TFBDocument &)> field;
        float expected;
    };
    const auto frame = [](const TFBDocument &d) { return d.Pages.at(0)->Picture(0); };
    // Non-finite values take the field's default (NaN height gives 210, infinite width gives
    // 148.5). Finite values are clamped to a range (-20 gives 1, 1e12 gives 5000). Angles wrap by
    // 360, so 810 gives 90. The 1e30 case computes its expectation with the same double fmod and
    // float cast, so the comparison can be exact.
    const Case cases[] = {
        {"PageHeight", nan, [](const TFBDocument &d) { return d.PageHeight; }, 210},
        {"PageWidth", inf, [](const TFBDocument &d) { return d.PageWidth; }, 148.5f},
        {"PageWidth", -20, [](const TFBDocument &d) { return d.PageWidth; }, 1},
        {"PrintPaperHeight", 1e12, [](const TFBDocument &d) { return d.PrintPaperHeight; }, 5000},
        {"Stegbreite", -inf, [](const TFBDocument &d) { return d.Stegbreite; }, 2},
        {"ScreenQuerformatWinkel", 810, [](const TFBDocument &d) { return d.ScreenQuerformatWinkel; }, 90},
        {"CenterX", 3e9, [&](const TFBDocument &d) { return frame(d)->CenterX; }, 100000},
        {"CenterY", -3e9, [&](const TFBDocument &d) { return frame(d)->CenterY; }, -100000},
        {"Width", 1e9, [&](const TFBDocument &d) { return frame(d)->Width; }, 100000},
        {"Height", nan, [&](const TFBDocument &d) { return frame(d)->Height; }, 10},
        {"Angle", 1e30, [&](const TFBDocument &d) { return frame(d)->Angle; }, float(std::fmod(1e30, 360.0))},
        {"Angle", -inf, [&](const TFBDocument &d) { return frame(d)->Angle; }, 0},
        {"BorderWidth", 1e20, [&](const TFBDocument &d) { return frame(d)->BorderWidth(); }, 1000},
        {"BorderWidth", -1, [&](const TFBDocument &d) { return frame(d)->BorderWidth(); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ident) + " " + std::to_string(c.stored));
        HandMadeAlbum album;
        album.pageWithFrame(
            [&](TCustomDataFile &f, const QString &s) { f.WriteFloat(s, QLatin1String(c.ident), c.stored); });
        // The key goes into both the frame and the Doc section, so one table covers document and
        // frame fields; each check reads only the field it names.
        album.file().WriteFloat(QStringLiteral("Doc"), QLatin1String(c.ident), c.stored);
        TFBDocument document;
        load(document, album.bytes());
        EXPECT_EQ(c.field(document), c.expected);
    }
}

// Pictures are decoded when first drawn: a picture whose pixel data is damaged behind a sound
// header is found then, and reported as the load's damage is, with the page that shows it.
TEST_F(DocumentTest, APictureFoundDamagedWhenFirstDrawnJoinsTheLoadDamage)
{
    TFBDocument original;
    // Three pages, each with one frame holding a 40 × 30 PNG of its own.
    for (int p = 0; p < 3; ++p) {
        TFBPage *page = original.Pages.add(std::make_unique<TFBPage>(&original));
        auto *frame = static_cast<TFBPictureElement *>(page->Piclist.add(std::make_unique<TFBPictureElement>(page)));
        frame->Width = 50;
        frame->Height = 40;
        frame->SetPictureFile(pictureFile(QStringLiteral("p%1.png").arg(p), 40, 30));
    }
    const int damagedRef = original.Pages.at(1)->Picture(0)->RefIndex();
    // A reference into the manager's stored bytes. Overwriting 16 bytes right after the IDAT chunk
    // tag corrupts the pixel data, but the PNG header stays sound, and the save below writes the
    // damaged bytes.
    QByteArray &png = pictures().Find(damagedRef)->Data;
    const qsizetype pixels = png.indexOf("IDAT") + 4;
    for (qsizetype i = pixels; i < pixels + 16; ++i)
        png[i] = char(0x5A);
    const QByteArray album = saved(original);
    // Cleared so the load below rebuilds every picture from the album bytes alone.
    pictures().Clear();

    TFBDocument document;
    load(document, album);
    // Before any drawing there is no damage to note, because nothing has been decoded.
    EXPECT_FALSE(document.LoadDamage.Any());
    EXPECT_EQ(pictures().DecodedBytes(), 0) << "loading decodes no picture";
    EXPECT_FALSE(document.NoteLateDamage());

    // Drawing page 0 decodes cleanly; only the picture of page 1 fails.
    EXPECT_FALSE(pictures().GetBitmap(document.Pages.at(0)->Picture(0)->RefIndex()).isNull());
    EXPECT_TRUE(pictures().GetBitmap(damagedRef).isNull());
    // The first NoteLateDamage after a failed decode returns true and adds the picture and its
    // page, 1, to LoadDamage. The next call returns false.
    ASSERT_TRUE(document.NoteLateDamage());
    EXPECT_TRUE(document.LoadDamage.Any());
    EXPECT_EQ(document.LoadDamage.UndecodablePictures, 1);
    EXPECT_EQ(document.LoadDamage.Pages, std::set<int>{1});
    EXPECT_FALSE(document.NoteLateDamage()) << "reported once";
    // The damaged picture does not stop page 2's picture from decoding.
    EXPECT_FALSE(pictures().GetBitmap(document.Pages.at(2)->Picture(0)->RefIndex()).isNull());
}
