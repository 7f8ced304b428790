/*
 * Exercises picture frames, clipart and other page elements of a TFBDocument on the shared
 * DocumentTest fixture. It covers source rectangles and resolution derived from frame geometry,
 * and reference counts in the TBildmanager singleton as frames share, copy, swap, rotate, edit and
 * drop pictures. It also covers linked frames spanning a spread, filling frames one after another
 * from files, hit testing, clipboard copies and moving elements between pages. Every test builds
 * its elements with place and reads store counts through refCount. Because TBildmanager is a
 * single instance, tests that install dialogs or fill frames clear it or reset it themselves.
 */
#include "DocumentFixture.h"
#include "document/ZereroduDocumentHelper.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"

#include <QFile>

namespace {

// Adds a new T to list, which owns it, then sets its centre and size in page millimetres; the
// static_cast relies on add returning the element just inserted.
template <class T> T *place(TFBElementList &list, TFBPage *page, float cx, float cy, float w, float h)
{
    auto *element = static_cast<T *>(list.add(std::make_unique<T>(page)));
    element->CenterX = cx;
    element->CenterY = cy;
    element->Width = w;
    element->Height = h;
    return element;
}

// Returns the reference count of a store entry, or 0 when the id has no entry, so a released
// picture and one never added read alike.
int refCount(int id)
{
    const TBildManagerListItem *entry = TBildmanager::Instance().Find(id);
    return entry ? entry->RefCount : 0;
}

} // namespace

class PictureFrameTest : public DocumentTest
{
protected:
    // Every test gets 200 x 200 pages and three of them; the tests treat pages 1 and 2 as the two
    // sides of one spread and address pages by index.
    void SetUp() override
    {
        DocumentTest::SetUp();
        document.PageWidth = 200;
        document.PageHeight = 200;
        document.Stegbreite = 0;
        document.ScreenMode = 1;
        for (int i = 0; i < 3; ++i)
            document.Pages.add(std::make_unique<TFBPage>(&document));
    }
    TFBPage *page(int i) { return document.Pages.at(i); }
    // Places a picture frame in the picture list of the given page, with coordinates giving its
    // centre and size.
    TFBPictureElement *frame(int pageIndex, float cx, float cy, float w, float h)
    {
        return place<TFBPictureElement>(page(pageIndex)->Piclist, page(pageIndex), cx, cy, w, h);
    }

    TFBDocument document;
};

// A 100 x 100 frame over a 3000 x 1000 picture shows the centred 1000 x 1000 square, columns 1000
// to 2000. At zoom 2 the visible square halves to 500 pixels, and offsets 0 and 1 push it to the
// left and bottom ends of the free range, giving 0..500 across and 500..1000 down.
TEST_F(PictureFrameTest, TheSourceRectangleFollowsZoomOffsetsAndLinks)
{
    TFBPictureElement *single = frame(0, 100, 100, 100, 100);
    single->SetPictureFile(pictureFile(QStringLiteral("wide.jpg"), 3000, 1000));
    EXPECT_EQ(single->SourceRect(false), (TRect{1000, 0, 2000, 1000}));
    single->SetZoom(2);
    single->SetOffsetX(0);
    single->SetOffsetY(1);
    EXPECT_EQ(single->SourceRect(false), (TRect{0, 500, 500, 1000}));

    // A 2000 x 1000 panorama over two frames across the gutter of spread 1 (pages 1 and 2).
    TFBPictureElement *left = frame(1, 150, 100, 100, 100);
    // Left spans 100..200 on page 1 and right 0..100 on page 2, so the two together cover 200 x
    // 100 mm and take the 2000 x 1000 picture whole, one 1000-pixel half each.
    TFBPictureElement *right = frame(2, 50, 100, 100, 100);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(left);
    link->Add(right);
    // Setting the picture on one member gives it to the other as well, on the same store entry.
    left->SetPictureFile(pictureFile(QStringLiteral("panorama.jpg"), 2000, 1000));
    EXPECT_EQ(right->RefIndex(), left->RefIndex());
    EXPECT_EQ(left->SourceRect(false), (TRect{0, 0, 1000, 1000}));
    EXPECT_EQ(right->SourceRect(false), (TRect{1000, 0, 2000, 1000}));
    // Seen from page 2, the left frame sits at -100..0, so the union runs -100..100 across and
    // 50..150 down.
    const TRectF united = link->UnionRect(*right);
    // A 2000 x 1000 picture scaled to a 192-pixel thumbnail is 96 high, so the right half maps to
    // columns 96..192.
    EXPECT_EQ(united, RectF(-100, 50, 100, 150)); // seen from the right page
    // The preview works on the thumbnail (192 pixels on its long side).
    EXPECT_EQ(right->SourceRect(true), (TRect{96, 0, 192, 96}));

    // A frame without a picture yields an empty source rectangle.
    TFBPictureElement *empty = frame(0, 50, 50, 10, 10);
    EXPECT_TRUE(empty->SourceRect(false).IsEmpty());
}

// Pixels along the picture's long side per inch of print: 1500 pixels over 150 mm is 10 per mm,
// times 25.4 gives 254. The portrait frame crops the 1500 x 1000 picture to its 100 mm height,
// again 254; an empty frame reports 0.
TEST_F(PictureFrameTest, EffectiveResolutionMeasuresTheLongSideAtPrintSize)
{
    TFBPictureElement *landscape = frame(0, 100, 100, 150, 100);
    landscape->SetPictureFile(pictureFile(QStringLiteral("p.jpg"), 1500, 1000));
    EXPECT_EQ(landscape->EffectiveResolution(), 254); // 1500 pixels over 150 mm
    TFBPictureElement *portrait = frame(0, 100, 100, 50, 100);
    portrait->SetPictureFile(pictureFile(QStringLiteral("p.jpg"), 1500, 1000));
    EXPECT_EQ(portrait->EffectiveResolution(), 254); // 1000 pixels over 100 mm
    EXPECT_EQ(frame(0, 1, 1, 1, 1)->EffectiveResolution(), 0);
}

// Follows one store entry as frames take and drop it: setting the same id does not count twice,
// copying adds a holder, and swapping exchanges picture and zoom but not border while leaving the
// total alone. Clearing releases one holder, and removing the last holder's frame from its page
// drops the entry from the store.
TEST_F(PictureFrameTest, ReferencesAreCountedAcrossFrameOperations)
{
    const QString file = pictureFile(QStringLiteral("a.jpg"), 64, 48);
    TFBPictureElement *a = frame(0, 50, 50, 40, 40);
    TFBPictureElement *b = frame(0, 150, 50, 40, 40);
    a->SetPictureFile(file);
    const int id = a->RefIndex();
    EXPECT_EQ(refCount(id), 1);
    a->SetRefIndex(id); // the same picture again keeps its count
    EXPECT_EQ(refCount(id), 1);

    b->CopyPictureFrom(*a);
    EXPECT_EQ(b->RefIndex(), id);
    EXPECT_EQ(refCount(id), 2);

    a->SetBorderWidth(2);
    a->SetZoom(3);
    TFBPictureElement::SwapPictures(*a, *b);
    EXPECT_EQ(a->Zoom(), 1.0f);
    EXPECT_EQ(b->Zoom(), 3.0f);
    EXPECT_EQ(a->BorderWidth(), 2.0f); // borders stay with their frames
    EXPECT_EQ(refCount(id), 2);

    a->ClearPicture();
    EXPECT_EQ(a->RefIndex(), -1);
    EXPECT_TRUE(a->CanZoomAndTrack());
    EXPECT_EQ(refCount(id), 1);
    page(0)->Piclist.remove(b);
    EXPECT_EQ(TBildmanager::Instance().Find(id), nullptr);
}

// Two linked frames share one entry with count 2, and a border colour set on one reaches the
// other. Removing one member from its page dissolves the whole link: the remaining frame is
// unlinked but keeps its picture, now with a single holder.
TEST_F(PictureFrameTest, DeletingOneLinkedFrameDissolvesTheLink)
{
    TFBPictureElement *left = frame(1, 150, 100, 100, 100);
    TFBPictureElement *right = frame(2, 50, 100, 100, 100);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(left);
    link->Add(right);
    link->Add(right); // a member joins once
    EXPECT_EQ(link->Count(), 2);
    left->SetPictureFile(pictureFile(QStringLiteral("a.jpg"), 64, 48));
    left->SetBorderColor(0x00FF00);
    EXPECT_EQ(right->BorderColor(), 0x00FF00u);
    const int id = left->RefIndex();
    EXPECT_EQ(refCount(id), 2);

    page(1)->Piclist.remove(left);
    EXPECT_EQ(document.PictureLinks.count(), 0);
    EXPECT_EQ(right->Link(), nullptr);
    EXPECT_EQ(right->RefIndex(), id);
    EXPECT_EQ(refCount(id), 1);
}

// All three frames start on one entry with count 3. Rotating a linked frame gives the link a new
// entry of its own held twice, turned so the 40 x 30 picture becomes 30 wide, while the unlinked
// frame keeps the original with count 1.
TEST_F(PictureFrameTest, RotatingAndEditingChangeOnlyTheFrameAndItsLink)
{
    const QString file = pictureFile(QStringLiteral("a.jpg"), 40, 30);
    TFBPictureElement *alone = frame(0, 50, 50, 40, 40);
    TFBPictureElement *left = frame(1, 150, 100, 100, 100);
    TFBPictureElement *right = frame(2, 50, 100, 100, 100);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(left);
    link->Add(right);
    alone->SetPictureFile(file);
    left->SetPictureFile(file);
    const int shared = alone->RefIndex();
    ASSERT_EQ(refCount(shared), 3);

    left->RotatePicture(0);
    EXPECT_NE(left->RefIndex(), shared);
    EXPECT_EQ(right->RefIndex(), left->RefIndex());
    EXPECT_EQ(alone->RefIndex(), shared);
    EXPECT_EQ(refCount(shared), 1);
    EXPECT_EQ(refCount(left->RefIndex()), 2);
    EXPECT_EQ(TBildmanager::Instance().Find(left->RefIndex())->PicWidth, 30);

    // The dialog sees the picture turned by the screen angle of a landscape page.
    page(0)->Seitenausrichtung = 1;
    document.ScreenQuerformatWinkel = -90;
    int seenAngle = 0;
    // Dialogs are installed on the singleton per edit kind; the Tone one records the angle it is
    // given and paints the picture black to report a change, while the HSL one declines.
    TBildmanager::Instance().SetEditDialog(TPictureEdit::Tone, [&](QImage &picture, int angle) {
        seenAngle = angle;
        picture.fill(Qt::black);
        return true;
    });
    TBildmanager::Instance().SetEditDialog(TPictureEdit::HSL, [](QImage &, int) { return false; });
    // An accepted edit puts the changed picture in an entry whose file name gets the prefix
    // checked below. A declined edit returns false and leaves the linked frames sharing their
    // entry, and a frame without a picture cannot be edited.
    EXPECT_TRUE(alone->EditPicture(TPictureEdit::Tone));
    EXPECT_EQ(seenAngle, -90);
    EXPECT_TRUE(TBildmanager::Instance().Find(alone->RefIndex())->FileName.startsWith(QLatin1String("A ")));
    EXPECT_FALSE(left->EditPicture(TPictureEdit::HSL));
    EXPECT_EQ(right->RefIndex(), left->RefIndex());
    EXPECT_FALSE(frame(0, 1, 1, 1, 1)->EditPicture(TPictureEdit::Tone));
    // The dialogs are removed again because the store outlives this test and later tests would
    // otherwise reach them.
    TBildmanager::Instance().SetEditDialog(TPictureEdit::Tone, {});
    TBildmanager::Instance().SetEditDialog(TPictureEdit::HSL, {});
}

// NextPictureElement walks frames in list order within a page, skips pages with no frame, and
// returns nullptr after the last frame of the document.
TEST_F(PictureFrameTest, FramesAreFilledOneAfterAnother)
{
    TFBPictureElement *a = frame(0, 1, 1, 1, 1);
    TFBPictureElement *b = frame(0, 2, 2, 1, 1);
    TFBPictureElement *c = frame(2, 3, 3, 1, 1);
    EXPECT_EQ(a->NextPictureElement(), b);
    EXPECT_EQ(b->NextPictureElement(), c); // page 1 has no frame
    EXPECT_EQ(c->NextPictureElement(), nullptr);
}

// Files are decoded ahead on other threads; they still go into the frames one by one, in order,
// a file that does not decode keeps its frame for the next, and a repeated file shares its entry.
TEST_F(PictureFrameTest, FilesFillTheFramesInOrderWhileLaterOnesDecodeAhead)
{
    // Seven 24 x 16 PNGs, each filled with its own hue, so the first pixel of a frame shows which
    // file landed in it.
    QStringList files;
    QList<QColor> colours;
    for (int i = 0; i < 7; ++i) {
        QImage picture(24, 16, QImage::Format_RGB32);
        colours.append(QColor::fromHsv(i * 50, 255, 255));
        picture.fill(colours.last());
        files.append(path(QStringLiteral("%1.png").arg(i)));
        ASSERT_TRUE(picture.save(files.last()));
    }
    QFile broken(path(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    // With the broken file at 3 and file 1 repeated at 6 the list has nine entries; without the
    // broken one, eight pictures remain, whose colours run 0, 1, 2, 3, 4, 1, 5, 6, which is what
    // colours now holds.
    files.insert(3, broken.fileName());
    files.insert(6, files[1]);
    colours.insert(5, colours[1]); // the colours in the order they fill frames

    // Ten frames outnumber the eight good files and leave frames 8 and 9 empty; four frames fill
    // up after files 0, 1, 2, the broken one and file 3. Either way the broken file at index 3 is
    // reached and reported.
    for (const int frameCount : {10, 4}) {
        SCOPED_TRACE(frameCount);
        for (int p = 0; p < 3; ++p)
            page(p)->Piclist.clear();
        // Each round starts from empty pages and an empty store, so counts from the round before
        // cannot carry over.
        TBildmanager::Instance().Clear();
        QList<TFBPictureElement *> frames;
        for (int i = 0; i < frameCount; ++i)
            frames.append(frame(i < 5 ? 0 : 2, 20 + i, 20, 10, 10)); // page 1 has none
        QList<int> before, failed;
        TFillHooks hooks;
        hooks.before = [&before](int i, TFBPictureElement &) { before.append(i); };
        hooks.failed = [&failed](int i, const EError &) { failed.append(i); };
        // Filling starts at the first frame and returns how many frames received a picture.
        const int placed = FillFramesFromFiles(files, frames.first(), hooks);

        const int expected = std::min(frameCount, int(colours.size()));
        EXPECT_EQ(placed, expected);
        EXPECT_EQ(failed, QList<int>{3});
        for (int i = 0; i < frameCount; ++i) {
            SCOPED_TRACE(i);
            // An empty frame has no bitmap, read here as pixel 0, so frames past the expected
            // count compare against 0.
            const QImage picture = pictures().GetBitmap(frames[i]->RefIndex());
            EXPECT_EQ(picture.isNull() ? QRgb(0) : picture.pixel(0, 0), i < expected ? colours[i].rgb() : QRgb(0));
        }
        // before fires once per file tried, the broken one included, so it counts one more than
        // the frames filled: 9 with ten frames, 5 with four.
        EXPECT_EQ(before.size(), expected + 1);
        // Frame 5 received the repeated file 1 and shares frame 1's entry, which then has two
        // holders; with four frames the repeat is never reached.
        if (frameCount > 5) {
            EXPECT_EQ(frames[5]->RefIndex(), frames[1]->RefIndex());
            EXPECT_EQ(refCount(frames[1]->RefIndex()), 2);
        }
    }
}

// Pictures turned for landscape pages while they decode end as a turn after the fill leaves them:
// in a book also where a file that does not decode moves the others on to frames of other pages,
// on single prints whose pages turn after their pictures when a picture is wide.
TEST_F(PictureFrameTest, PicturesForLandscapePagesAreTurnedAsARotateLeavesThem)
{
    // Rotate direction applied to the reference copy of each picture on a landscape page.
    constexpr int kTurnLeft = 2;
    document.ScreenQuerformatWinkel = 90;
    QFile broken(path(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    const QString wide = pictureFile(QStringLiteral("a.jpg"), 300, 200);
    const QString big = noisyJpeg(QStringLiteral("big.jpg"), 2600, 1600, 7);
    const QString tall = pictureFile(QStringLiteral("c.jpg"), 200, 300);
    const QString png = pictureFile(QStringLiteral("d.png"), 300, 200);
    // One fill per document type: framePages puts each frame on a page, pageOrientations is set on
    // the pages first, and files are fed in. placed names the file each frame should end with, and
    // orientations what each frame's page reports afterwards, 1 meaning landscape.
    struct Case {
        uint8_t docType;
        QList<int> framePages;
        QList<int> pageOrientations; // before the fill; a single print's follows its picture
        QStringList files;
        QStringList placed;
        QList<int> orientations; // of the frames' pages after the fill
    };
    // In the book case the broken second file moves big to frame 1 on landscape page 0, and tall
    // and png onto pages 1 and 2. In the single-print case the pages start against their pictures
    // and end following them: the wide file and the 2600 x 1600 JPEG leave landscape pages, and
    // the tall one a portrait page.
    const Case cases[] = {
        {1, {0, 0, 1, 2}, {1, 0, 1}, {wide, broken.fileName(), big, tall, png}, {wide, big, tall, png}, {1, 1, 0, 1}},
        {0, {0, 1, 2}, {0, 1, 0}, {wide, tall, big}, {wide, tall, big}, {1, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docType);
        document.DocType = c.docType;
        TBildmanager::Instance().Clear();
        QList<TFBPictureElement *> frames;
        for (int p = 0; p < 3; ++p) {
            page(p)->Piclist.clear();
            page(p)->Seitenausrichtung = uint8_t(c.pageOrientations[p]);
        }
        for (int i = 0; i < c.framePages.size(); ++i)
            frames.append(frame(c.framePages[i], 50 + 100 * (i % 2), 50, 40, 40));
        TFillHooks hooks;
        hooks.failed = [](int, const EError &) {};
        // The broken file goes to the failed hook, which ignores it here, and does not count as
        // placed.
        ASSERT_EQ(FillFramesFromFiles(c.files, frames.first(), hooks), c.placed.size());

        for (int i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(frames[i]->Page->Seitenausrichtung, c.orientations[i]);
            const bool landscape = c.orientations[i] == 1;
            // A separate TBildmanager builds what each frame should hold: the placed file added
            // fresh and, on a landscape page, turned once by kTurnLeft.
            TBildmanager reference;
            const int expected = reference.AddFile(c.placed[i]);
            if (landscape)
                reference.Rotate(expected, kTurnLeft);
            const TBildManagerListItem *want = reference.Find(expected);
            const TBildManagerListItem *got = TBildmanager::Instance().Find(frames[i]->RefIndex());
            ASSERT_NE(got, nullptr);
            // A JPEG turned while it is filled in keeps the colour of every pixel; one the user
            // turns keeps the album's usual encoding. The pictures are the same either way.
            if (landscape && pictureFormat(want->Data) == "jpeg") {
                // Two JPEG encodings of the same turned picture need not match byte for byte, so
                // sizes are compared, and the grey level at two points near opposite corners may
                // differ by up to 24.
                EXPECT_EQ(pictureFormat(got->Data), "jpeg");
                const QImage gotPicture = decodePicture(got->Data, TColourProfiles::Apply).image;
                const QImage wantPicture = decodePicture(want->Data, TColourProfiles::Apply).image;
                ASSERT_EQ(gotPicture.size(), wantPicture.size());
                for (const QPoint at : {QPoint(2, 2), QPoint(gotPicture.width() - 3, gotPicture.height() - 3)})
                    EXPECT_LE(std::abs(qGray(gotPicture.pixel(at)) - qGray(wantPicture.pixel(at))), 24);
            } else {
                EXPECT_EQ(got->Data, want->Data);
            }
            EXPECT_EQ(QSize(got->PicWidth, got->PicHeight), QSize(want->PicWidth, want->PicHeight));
            // A turned entry no longer carries its source file name, while an unturned one keeps
            // the placed path; file size and decoded size match the reference either way.
            EXPECT_EQ(got->FileName, landscape ? QString() : c.placed[i]);
            EXPECT_EQ(got->FileSize, want->FileSize);
            EXPECT_EQ(TBildmanager::Instance().GetBitmap(got->RefIndex).size(), QSize(want->PicWidth, want->PicHeight));
        }
    }
}

// On a 210 x 297 page clipart fits a 105 x 148.5 box, keeping its aspect and centre: 600 x 300 is
// bound by width to 105 x 52.5, and 10 x 100 is bound by height to 14.85 x 148.5.
TEST_F(PictureFrameTest, ClipartFitsAQuarterPageAndIsHitOnlyWhereItIsOpaque)
{
    document.PageWidth = 210;
    document.PageHeight = 297;
    auto *art = place<TFBClipartElement>(page(0)->Elementlist, page(0), 100, 100, 1, 1);
    art->SetClipartFile(pictureFile(QStringLiteral("art.png"), 600, 300));
    EXPECT_EQ(art->Width, 105.0f);
    EXPECT_EQ(art->Height, 52.5f);
    EXPECT_EQ(art->CenterX, 100.0f);
    auto *tall = place<TFBClipartElement>(page(0)->Elementlist, page(0), 100, 100, 1, 1);
    tall->SetClipartFile(pictureFile(QStringLiteral("tall.png"), 10, 100));
    EXPECT_FLOAT_EQ(tall->Height, 148.5f);
    EXPECT_FLOAT_EQ(tall->Width, 14.85f);

    // The left half of the picture is transparent.
    EXPECT_FALSE(art->HitTest(-30, 0));
    // HitTest takes offsets from the element's centre, and the art's right edge lies at 52.5.
    EXPECT_TRUE(art->HitTest(30, 0));
    EXPECT_TRUE(art->HitTest(52.5f, 26.25f)); // the right edge samples the last column
    EXPECT_FALSE(art->HitTest(60, 0));
    page(0)->Elementlist.remove(tall);
    // ElementAt takes page coordinates, so 70 and 130 are -30 and +30 from the art's centre; on
    // the transparent side nothing is found.
    EXPECT_EQ(page(0)->ElementAt(TFBPage::ekElements, 70, 100), nullptr);
    EXPECT_EQ(page(0)->ElementAt(TFBPage::ekElements, 130, 100), art);
}

// The 100 x 20 frame turned by 90 degrees covers 90..110 across and 50..150 down, so (100, 140)
// hits it, and (130, 100) falls through to the frame below, which ends at 150. When both kinds are
// asked for, the text element is found at the shared point; a kind with no elements yields
// nullptr.
TEST_F(PictureFrameTest, ElementAtSearchesTheTopmostElementInTurnedBoxes)
{
    TFBPictureElement *below = frame(0, 100, 100, 100, 100);
    TFBPictureElement *above = frame(0, 100, 100, 100, 20);
    above->Angle = 90; // now 20 wide and 100 high
    auto *text = place<TFBTextElement>(page(0)->Elementlist, page(0), 100, 100, 10, 10);
    TFBPage &p = *page(0);
    EXPECT_EQ(p.ElementAt(TFBPage::ekPictures | TFBPage::ekElements, 100, 100), text);
    EXPECT_EQ(p.ElementAt(TFBPage::ekPictures, 100, 100), above);
    EXPECT_EQ(p.ElementAt(TFBPage::ekPictures, 100, 140), above);
    EXPECT_EQ(p.ElementAt(TFBPage::ekPictures, 130, 100), below);
    EXPECT_EQ(p.ElementAt(TFBPage::ekKalender, 100, 100), nullptr);
    EXPECT_EQ(p.ElementAt(TFBPage::ekPictures, 151, 100), nullptr);

    const TRectF bounds = above->BoundingRect();
    EXPECT_NEAR(bounds.Left, 90, 1e-4);
    EXPECT_NEAR(bounds.Top, 50, 1e-4);
    EXPECT_NEAR(bounds.Right, 110, 1e-4);
    EXPECT_NEAR(bounds.Bottom, 150, 1e-4);
    EXPECT_NEAR(above->RotatedSize().X, 20, 1e-4);
    EXPECT_NEAR(above->RotatedSize().Y, 100, 1e-4);
    above->Angle = 180;
    EXPECT_EQ(above->RotatedSize(), PointF(100, 20));
    // At 45 degrees both sides project by cos 45, so the turned width is (100 + 20) / sqrt 2,
    // about 84.85.
    above->Angle = 45;
    EXPECT_NEAR(above->RotatedSize().X, 120 / std::sqrt(2.0), 1e-3);
}

// MoveElementToPage puts each element into the target page's list for its kind, keeps its centre,
// points Page at the new page and sets Modified. A plain TFBElement matches no list, so the call
// throws EError and leaves the element where it was.
TEST_F(PictureFrameTest, ElementsMoveBetweenPagesIntoTheirOwnList)
{
    TFBPictureElement *picture = frame(0, 10, 20, 30, 40);
    auto *text = place<TFBTextElement>(page(0)->Elementlist, page(0), 1, 1, 1, 1);
    auto *calendar = place<TFBKalenderElement>(page(0)->Kalenderlist, page(0), 1, 1, 1, 1);
    document.Modified = false;
    document.MoveElementToPage(picture, page(2));
    document.MoveElementToPage(text, page(2));
    document.MoveElementToPage(calendar, page(2));
    EXPECT_TRUE(document.Modified);
    EXPECT_TRUE(page(0)->Piclist.isEmpty() && page(0)->Elementlist.isEmpty() &&
                page(0)->Kalenderlist.isEmpty());
    EXPECT_EQ(page(2)->Picture(0), picture);
    EXPECT_EQ(picture->Page, page(2));
    EXPECT_EQ(picture->CenterX, 10.0f);
    EXPECT_EQ(text->IndexInPage(), 0);
    EXPECT_EQ(calendar->IndexInPage(), 0);

    TFBElement *bare = page(0)->Elementlist.add(std::make_unique<TFBElement>(page(0)));
    try {
        document.MoveElementToPage(bare, page(2));
        ADD_FAILURE() << "moved";
    } catch (const EError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("MoveElementToPage: el ist nicht zuordbar"));
    }
    EXPECT_EQ(page(0)->Elementlist.at(0), bare);
}

// ApplyCalendarPropertiesToAll copies the model's settings, such as font, cell padding and type,
// into each calendar, but every calendar keeps its own month and year. SetCalendarYear sets the
// year on every calendar, and 3000 ends up as 2500 on both.
TEST_F(PictureFrameTest, CalendarPropertiesGoToEveryCalendarKeepingItsMonth)
{
    auto *first = place<TFBKalenderElement>(page(0)->Kalenderlist, page(0), 1, 1, 1, 1);
    auto *second = place<TFBKalenderElement>(page(2)->Kalenderlist, page(2), 1, 1, 1, 1);
    first->KalenderData->SetMonat(1);
    first->KalenderData->SetJahr(2024);
    second->KalenderData->SetMonat(11);
    second->KalenderData->SetJahr(2025);
    TKalenderData model;
    ChangeEveryField(model);
    document.ApplyCalendarPropertiesToAll(model);
    EXPECT_EQ(second->KalenderData->Monat(), 11);
    EXPECT_EQ(second->KalenderData->Jahr(), 2025);
    EXPECT_EQ(first->KalenderData->Font, model.Font);
    EXPECT_EQ(second->KalenderData->CellPadding, model.CellPadding);
    EXPECT_EQ(second->KalenderData->Typ, model.Typ);

    document.SetCalendarYear(3000);
    EXPECT_EQ(first->KalenderData->Jahr(), 2500);
    EXPECT_EQ(second->KalenderData->Jahr(), 2500);
}

// Each element is saved under its own section name into one buffer; the writing TMemoryDataFile
// leaves scope before the buffer is rewound and read by a second one. A frame loading a copy takes
// picture, zoom and border but keeps its own centre, and the picture joins the source's entry. The
// text section also records IsLeftPage, which is true for page 1 here.
TEST_F(PictureFrameTest, CopiedElementsCarryTheirPictureAlong)
{
    TFBPictureElement *source = frame(1, 10, 10, 30, 30);
    source->SetPictureFile(pictureFile(QStringLiteral("a.jpg"), 64, 48));
    source->SetZoom(2);
    source->SetBorderWidth(1.25f);
    auto *text = place<TFBTextElement>(page(1)->Elementlist, page(1), 5, 6, 7, 8);
    text->SetRTF(QStringLiteral("{\\rtf1 Hallo}"));
    text->HorzAlign = 2;

    QBuffer buffer;
    {
        TMemoryDataFile clipboard(&buffer);
        source->SaveForClipboard(clipboard, QStringLiteral("Clipboard"));
        text->SaveForClipboard(clipboard, QStringLiteral("Text"));
    }
    buffer.seek(0);
    TMemoryDataFile clipboard(&buffer);
    EXPECT_TRUE(clipboard.ReadBool(QStringLiteral("Text"), QStringLiteral("IsLeftPage"), false));
    TFBPictureElement *target = frame(2, 100, 100, 50, 50);
    target->LoadForClipboard(clipboard, QStringLiteral("Clipboard"));
    EXPECT_EQ(target->RefIndex(), source->RefIndex()); // the equal picture is shared
    EXPECT_EQ(refCount(source->RefIndex()), 2);
    EXPECT_EQ(target->Zoom(), 2.0f);
    EXPECT_EQ(target->BorderWidth(), 1.25f);
    EXPECT_EQ(target->CenterX, 100.0f); // a frame keeps its place

    auto *pasted = place<TFBTextElement>(page(2)->Elementlist, page(2), 0, 0, 0, 0);
    pasted->LoadForClipboard(clipboard, QStringLiteral("Text"));
    EXPECT_EQ(pasted->RTF(), text->RTF());
    EXPECT_EQ(pasted->HorzAlign, 2);
    EXPECT_EQ(pasted->Width, 7.0f);
}

// SetSolidColor on a linked frame replaces the photo for the whole link: the photo's entry leaves
// the store, one colour entry held by both frames remains, and neither frame can zoom or track.
// The colour is stored as a 48 x 48 picture.
TEST_F(PictureFrameTest, AColourAreaIsAFrameWithAOneColourPicture)
{
    TFBPictureElement *left = frame(1, 150, 100, 100, 100);
    TFBPictureElement *right = frame(2, 50, 100, 100, 100);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(left);
    link->Add(right);
    left->SetPictureFile(pictureFile(QStringLiteral("a.jpg"), 64, 48));

    left->SetSolidColor(0x0000FF);                        // red, as 0x00BBGGRR
    ASSERT_EQ(TBildmanager::Instance().Items.size(), 1u); // the photo is gone
    EXPECT_EQ(TBildmanager::Instance().Items.front()->RefCount, 2);
    EXPECT_FALSE(left->CanZoomAndTrack());
    EXPECT_EQ(right->RefIndex(), left->RefIndex());
    EXPECT_FALSE(right->CanZoomAndTrack());
    const QImage colour = TBildmanager::Instance().GetBitmap(left->RefIndex());
    EXPECT_EQ(colour.size(), QSize(48, 48));
    // The store keeps it as a JPEG, which may move a channel by a step or two.
    const QRgb pixel = colour.pixel(0, 0);
    EXPECT_GE(qRed(pixel), 252);
    EXPECT_LE(qGreen(pixel), 3);
    EXPECT_LE(qBlue(pixel), 3);
}
