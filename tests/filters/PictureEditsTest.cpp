/*
 * Tests the picture edits that sit between the dialog sliders and the pixel filters. The Apply
 * functions turn slider values into filter arguments. The picture manager's edit methods run the
 * dialog installed with SetEditDialog for that kind of edit, and on confirmation they replace the
 * picture and put a letter for the kind of edit before its file name. The red-eye test checks that
 * positions given for a turned picture are mapped back onto the stored picture, and that a
 * position outside it is refused without changing anything.
 */
#include "filters/PictureEdits.h"

#include "PixelCount.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QImage gradient()
{
    QImage picture(64, 4, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(4 * x, 255 - 4 * x, 60 * y, 255));
    return picture;
}

} // namespace

TEST(PictureEdits, SlidersMapOntoTheFilters)
{
    struct Case {
        const char *name;
        std::function<void(QImage &)> edit, filter;
    };
    const Case cases[] = {
        {"tone",
         [](QImage &p) {
             // Tone sliders of 50, −20 and 10 arrive as 0.5, −0.2 and 0.1; the gamma slider passes
             // through unchanged.
             ApplyTone(p, {50, -20, 10, 2.5f});
         },
         [](QImage &p) { FilterHKIG(p, 0.5f, -0.2f, 0.1f, 2.5f); }},
        {"hue, saturation, lightness",
         [](QImage &p) {
             // The hue slider is halved twice as much as the others: 100 becomes 0.5, a half turn,
             // while −50 and 20 become −0.5 and 0.2.
             ApplyHSL(p, {100, -50, 20});
         },
         [](QImage &p) { FilterHSL(p, 0.5f, -0.5f, 0.2f); }},
        {"tint at its start", [](QImage &p) { ApplyTint(p, TTintSliders{}); },
         [](QImage &p) { FilterSWCol(p, 0.1f, 0.3f); }},
        {"tint black and white",
         [](QImage &p) {
             ApplyTint(p, {20, -100});
         },
         [](QImage &p) { FilterSWCol(p, 0.6f, 0); }},
    };
    for (const Case &c : cases) {
        QImage edited = gradient(), filtered = gradient();
        c.edit(edited);
        c.filter(filtered);
        EXPECT_EQ(edited, filtered) << c.name;
        // This makes sure each edit really changed the picture, so the equality above cannot hold
        // trivially.
        EXPECT_NE(edited, gradient()) << c.name;
    }
}

TEST(PictureEdits, ConfirmedEditsReplaceThePictureAndMarkItsName)
{
    struct Case {
        TPictureEdit kind;
        TPictureEditDialog dialog;
        QRgb result;
        const char *prefix;
    };
    const Case cases[] = {
        {TPictureEdit::Tone, ConfirmedToneEdit({-100, 0, 0, 1}), qRgb(0, 0, 0), "A "},
        {TPictureEdit::HSL, ConfirmedHSLEdit({0, -100, 0}), qRgb(128, 128, 128), "B "},
        {TPictureEdit::BlackWhite, ConfirmedTintEdit({0, -100}), qRgb(85, 85, 85), "C "},
        {TPictureEdit::RedEye, ConfirmedRedEyeEdit({QPoint(1, 1)}, 3), qRgb(0, 0, 0), "C "},
    };
    for (const Case &c : cases) {
        // A fresh manager for each case, so every edit starts from the same red 3 × 3 picture.
        TBildmanager pictures;
        const int id = pictures.AddBitmap(filled(3, 3, qRgb(255, 0, 0)));
        pictures.Find(id)->FileName = QStringLiteral("/photos/red.png");
        pictures.SetEditDialog(c.kind, c.dialog);
        const bool confirmed = c.kind == TPictureEdit::Tone         ? pictures.EditTone(id, 0)
                               : c.kind == TPictureEdit::HSL        ? pictures.EditHSL(id, 0)
                               : c.kind == TPictureEdit::BlackWhite ? pictures.EditBlackWhite(id, 0)
                                                                    : pictures.EditRedEye(id, 0);
        EXPECT_TRUE(confirmed) << c.prefix;
        // Tone adds "A ", HSL adds "B ", and both the black-and-white and red-eye edits add "C ".
        EXPECT_EQ(pictures.Find(id)->FileName, QString::fromLatin1(c.prefix) + "/photos/red.png");
        // 9 is every pixel of the 3 × 3 picture; for red-eye, brush 3 at (1, 1) covers all of it.
        EXPECT_EQ(pixelsOfColour(pictures.GetBitmap(id), c.result), 9) << c.prefix;
    }
}

TEST(PictureEdits, RedEyePositionsAreThoseOfTheTurnedPicture)
{
    TBildmanager pictures;
    const int id = pictures.AddBitmap(filled(6, 2, qRgb(255, 0, 0)));
    // Turned by a quarter, the picture is 2 wide and 6 high: x 1, y 5 lies in it, x 5 does not.
    pictures.SetEditDialog(TPictureEdit::RedEye, ConfirmedRedEyeEdit({QPoint(1, 5)}, 3));
    ASSERT_TRUE(pictures.EditRedEye(id, 90));
    const QImage edited = pictures.GetBitmap(id);
    EXPECT_EQ(edited.size(), QSize(6, 2));
    // Brush 3 centred at (1, 5) covers x 0..2 and y 4..6 of the 2 × 6 turned picture, and only the
    // 2 × 2 corner of that lies inside. Which end of the stored picture it reaches depends on the
    // direction of the turn, hence the check that either end is black.
    EXPECT_EQ(pixelsOfColour(edited, qRgb(0, 0, 0)), 4); // the brush's corner of the turned picture
    const bool atAnEnd = edited.pixel(0, 0) == qRgb(0, 0, 0) || edited.pixel(5, 0) == qRgb(0, 0, 0);
    EXPECT_TRUE(atAnEnd);

    pictures.SetEditDialog(TPictureEdit::RedEye, ConfirmedRedEyeEdit({QPoint(5, 1)}, 3));
    const QString name = pictures.Find(id)->FileName;
    // (5, 1) lies outside the 2-pixel-wide turned picture, so the edit throws and leaves both the
    // picture and its name as they were.
    EXPECT_THROW(pictures.EditRedEye(id, 90), EError);
    EXPECT_EQ(pictures.GetBitmap(id), edited);
    EXPECT_EQ(pictures.Find(id)->FileName, name);
}
