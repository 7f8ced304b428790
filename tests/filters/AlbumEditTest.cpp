/*
 * Tests editing a frame's picture in an album in two ways: through the picture manager's edit
 * dialogs inside a document, and through the filter and red-eye commands, which load an album,
 * change one frame's picture and save the result to an output file. Every fixture first writes a
 * two-colour PNG into a temporary folder. SharedPicture places it in three frames of one document,
 * two of them joined by a picture link, and FilterTool saves an album holding it so the commands
 * can read it. The tests check which frames receive the changed picture, the prefix an edit puts
 * before the picture's file name, and that refused arguments leave no output file.
 */
#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "filters/PictureEdits.h"
#include "PixelCount.h"
#include "platform/Error.h"
#include "tool/Commands.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

// Command entry points. The tests expect 0 on success and an exception for refused input.
int runFilterCommand(const QStringList &arguments);
int runRedeyeCommand(const QStringList &arguments);

namespace {

// A 20 x 10 picture: red on the left half, blue on the right; PNG with alpha, so that the
// picture manager keeps it losslessly.
QImage halfRedHalfBlue()
{
    // The left ten columns are red and the right ten blue, so there are 100 pixels of each, the
    // counts the tests compare against.
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    return picture;
}

TBildmanager &pictures()
{
    // Frames refer to pictures by index into this single manager, so the helpers below look them
    // up here.
    return TBildmanager::Instance();
}

QImage pictureOf(const TFBPictureElement &frame)
{
    return pictures().GetBitmap(frame.RefIndex());
}

QString fileNameOf(const TFBPictureElement &frame)
{
    // Find is dereferenced directly, so the frame's RefIndex must name a picture the manager
    // holds.
    return pictures().Find(frame.RefIndex())->FileName;
}

class AlbumEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
        ASSERT_TRUE(folder.isValid());
        picturePath = folder.filePath(QStringLiteral("photo.png"));
        ASSERT_TRUE(halfRedHalfBlue().save(picturePath));
    }

    QTemporaryDir folder;
    QString picturePath;
};

// Two frames showing the same picture file, and a third linked to the first.
class SharedPicture : public AlbumEdit
{
protected:
    void SetUp() override
    {
        AlbumEdit::SetUp();
        SetupStartDocument(document);
        TFBPage &page = *document.Pages.first();
        edited = addFrame(page);
        other = addFrame(page);
        linked = addFrame(page);
        TFBPictureLink *link = document.AddPictureLink();
        link->Add(edited);
        link->Add(linked);
        edited->SetPictureFile(picturePath);
        other->SetPictureFile(picturePath);
        // Propagate passes the edited frame's picture to the frame linked with it. The asserts
        // then require all three frames to share one picture index, because the second frame was
        // given the same file.
        edited->Propagate();
        ASSERT_EQ(edited->RefIndex(), other->RefIndex());
        ASSERT_EQ(edited->RefIndex(), linked->RefIndex());
    }

    static TFBPictureElement *addFrame(TFBPage &page)
    {
        // The page's picture list takes ownership of the new frame; add returns it as a base
        // pointer, which is cast back.
        return static_cast<TFBPictureElement *>(page.Piclist.add(std::make_unique<TFBPictureElement>(&page)));
    }

    TFBDocument document;
    TFBPictureElement *edited = nullptr;
    TFBPictureElement *other = nullptr;
    TFBPictureElement *linked = nullptr;
};

} // namespace

TEST_F(SharedPicture, ConfirmedFilterChangesOnlyTheFrameAndItsLink)
{
    pictures().SetEditDialog(TPictureEdit::Tone, ConfirmedToneEdit({-100, 0, 0, 1}));
    // Tone brightness −100 turns every pixel black, so the expected 200 is all 20 × 10 pixels.
    // Because the other frame still shows the picture, the edited frame gets a separate picture,
    // the linked frame follows it, and the other frame keeps the original picture and file name.
    EXPECT_TRUE(edited->EditPicture(TPictureEdit::Tone));

    EXPECT_NE(edited->RefIndex(), other->RefIndex());
    EXPECT_EQ(linked->RefIndex(), edited->RefIndex());
    EXPECT_EQ(pixelsOfColour(pictureOf(*edited), qRgb(0, 0, 0)), 200);
    // The comparison converts to the stored picture's format, since the manager may hold the
    // picture in a format other than the ARGB32 it was made in.
    EXPECT_EQ(pictureOf(*other), halfRedHalfBlue().convertToFormat(pictureOf(*other).format()));
    EXPECT_EQ(fileNameOf(*other), picturePath);
    EXPECT_EQ(fileNameOf(*edited), QStringLiteral("A Clone ") + picturePath);
}

TEST_F(SharedPicture, CancelledFilterChangesNoPicture)
{
    // The dialog paints the image and then declines, so the test shows that the manager drops
    // whatever the dialog changed.
    pictures().SetEditDialog(TPictureEdit::HSL, [](QImage &picture, int) {
        picture.fill(Qt::green); // what the preview showed, then the user cancelled
        return false;
    });
    EXPECT_FALSE(other->EditPicture(TPictureEdit::HSL));
    for (const TFBPictureElement *frame : {edited, other, linked}) {
        EXPECT_EQ(pixelsOfColour(pictureOf(*frame), qRgb(255, 0, 0)), 100);
        // right() checks that the path still ends the name, and the "B " check rules out the HSL
        // edit's prefix.
        EXPECT_EQ(fileNameOf(*frame).right(picturePath.size()), picturePath);
        EXPECT_FALSE(fileNameOf(*frame).startsWith(QStringLiteral("B ")));
    }
}

namespace {

// An album whose first frame shows the picture, saved in the folder.
class FilterTool : public AlbumEdit
{
protected:
    void SetUp() override
    {
        AlbumEdit::SetUp();
        album = folder.filePath(QStringLiteral("album.pmp"));
        output = folder.filePath(QStringLiteral("out.pmp"));
        TFBDocument document;
        SetupStartDocument(document);
        // The start document must already have a first picture frame on its first page for this to
        // work.
        document.Pages.first()->Picture(0)->SetPictureFile(picturePath);
        SaveAlbum(document, album);
    }

    // The picture of the first frame in the album written by the command.
    QImage resultPicture(QString *fileName = nullptr)
    {
        TFBDocument document;
        // The album the command wrote is read fresh on each call, so the result of a second
        // command run is seen.
        LoadAlbum(document, output);
        const TFBPictureElement &frame = *document.Pages.first()->Picture(0);
        if (fileName)
            *fileName = fileNameOf(frame);
        return pictureOf(frame);
    }

    QStringList frameArguments(const QStringList &more) const
    {
        // Every command reads the saved album, selects page 0 and frame 0, and writes to the
        // output; each test appends its filter options.
        return QStringList{album, "--page", "0", "--frame", "0", "-o", output} + more;
    }

    QString album, output;
};

} // namespace

TEST_F(FilterTool, FilterAppliesTheSlidersAndMarksThePicture)
{
    // The tint with saturation −100 leaves each pixel's grey level (r + g + b) / 3, which is 255 /
    // 3 = 85 for pure red and for pure blue alike. The "C " prefix marks a black-and-white edit.
    EXPECT_EQ(runFilterCommand(frameArguments({"--bw", "0,-100"})), 0);
    QString fileName;
    const QImage result = resultPicture(&fileName);
    EXPECT_EQ(pixelsOfColour(result, qRgb(85, 85, 85)), 200); // red and blue both have grey level 85
    EXPECT_TRUE(fileName.startsWith(QStringLiteral("C "))) << qPrintable(fileName);

    // The command reads the original album again, not the first run's output, so the HSL edit
    // works on red and blue. Red turned half round becomes cyan in all 100 of its pixels.
    EXPECT_EQ(runFilterCommand(frameArguments({"--hsl", "-100,0,0"})), 0); // half a turn back
    EXPECT_EQ(pixelsOfColour(resultPicture(), qRgb(0, 255, 255)), 100);
}

TEST_F(FilterTool, RedeyeTreatsOnlyTheBrushedRed)
{
    // Brush 3 at (2, 2) blackens a 3 × 3 square of red, which is 9 pixels. The stroke at (15, 5)
    // lands on blue, so all 100 blue pixels remain.
    EXPECT_EQ(runRedeyeCommand(frameArguments({"--at", "2,2;15,5", "--brush", "3"})), 0);
    const QImage result = resultPicture();
    EXPECT_EQ(pixelsOfColour(result, qRgb(0, 0, 0)), 9); // the blue under the second stroke stays
    EXPECT_EQ(result.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(pixelsOfColour(result, qRgb(0, 0, 255)), 100);
}

// The ends of the gamma range are the sliders' own: 0.1 and 10 as typed are accepted.
TEST_F(FilterTool, GammaAcceptsTheEndsOfItsRange)
{
    for (const char *tone : {"0,0,0,0.1", "0,0,0,10"})
        EXPECT_EQ(runFilterCommand(frameArguments({"--tone", tone})), 0) << tone;
}

TEST_F(FilterTool, BadArgumentsWriteNothing)
{
    // Each entry must fail with UsageError. The last one lacks --frame.
    const QList<QStringList> refused = {
        frameArguments({"--tone", "0,0,0,0.05"}),          // gamma below 0.1
        frameArguments({"--tone", "0,101,0,1"}),           // contrast beyond 100
        frameArguments({"--hsl", "0,0"}),                  // one value short
        frameArguments({"--hsl", "nan,0,0"}),              // not a number at all
        frameArguments({"--hsl", "0,0,0", "--bw", "0,0"}), // two filters
        frameArguments({}),                                // none
        QStringList{album, "--page", "0", "-o", output, "--bw", "0,0"},
    };
    for (const QStringList &arguments : refused) {
        EXPECT_THROW(runFilterCommand(arguments), UsageError) << qPrintable(arguments.join(' '));
        // Checking for the output after every refused run shows that refusal comes before anything
        // is written.
        EXPECT_FALSE(QFile::exists(output));
    }
    // Brush 4, a fractional position, and a point below the 10-pixel-high picture are all refused.
    // The last is reported as EError, not UsageError.
    EXPECT_THROW(runRedeyeCommand(frameArguments({"--at", "2,2", "--brush", "4"})), UsageError);
    EXPECT_THROW(runRedeyeCommand(frameArguments({"--at", "2.5,2"})), UsageError);
    EXPECT_THROW(runRedeyeCommand(frameArguments({"--at", "2,20"})), EError); // below the picture
    EXPECT_FALSE(QFile::exists(output));

    TFBDocument empty;
    SetupStartDocument(empty);
    // Overwrites the album with a start document whose first frame has no picture.
    SaveAlbum(empty, album);
    EXPECT_THROW(runFilterCommand(frameArguments({"--bw", "0,0"})), UsageError); // no picture
    EXPECT_FALSE(QFile::exists(output));
}
