// CMYK JPEGs through their colour profiles, pictures cut short, and the encodings of turned
// pictures.

#include "pictures/PictureCodec.h"
#include "TestPictures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <vector>

namespace {

// A CMYK output profile made with lcms2: inks as the naive formula mixes them, one tenth darker,
// so that a picture drawn without the profile differs visibly from one drawn through it.
QByteArray cmykProfile()
{
    // Builds an output profile whose AToB0 table maps four inks to Lab, sampled from a simple ink
    // formula through an sRGB-to-Lab transform; for example, no ink at all gives RGB 0.9, 0.9, 0.9
    // rather than white.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The transform takes doubles in and gives doubles out, and is handed to the sampler as its
    // cargo, so it must live until the grid has been sampled.
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    const auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) -> cmsInt32Number {
        const auto ink = [&](int i) { return in[i] / 65535.0; };
        // Each channel is one minus its ink, times one minus black, times 0.9: full cyan with no
        // black gives red 0, and full black gives 0 in every channel.
        const double rgb[3] = {0.9 * (1 - ink(0)) * (1 - ink(3)), 0.9 * (1 - ink(1)) * (1 - ink(3)),
                               0.9 * (1 - ink(2)) * (1 - ink(3))};
        cmsCIELab colour;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &colour, 1);
        cmsFloat2LabEncoded(out, &colour);
        return TRUE;
    };
    // There are 9 grid points per input and 4 inputs, giving 9^4 = 6561 nodes of 3 outputs each;
    // the sampler runs once per node.
    cmsStage *grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, sample, toLab, 0);
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, grid);
    cmsHPROFILE cmyk = cmsCreateProfilePlaceholder(nullptr);
    // The header (version 2, output class, CMYK data, Lab connection space) has to agree with the
    // table, or lcms2 will not use the profile for a CMYK transform.
    cmsSetProfileVersion(cmyk, 2.1);
    cmsSetDeviceClass(cmyk, cmsSigOutputClass);
    cmsSetColorSpace(cmyk, cmsSigCmykData);
    cmsSetPCS(cmyk, cmsSigLabData);
    cmsWriteTag(cmyk, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsWriteTag(cmyk, cmsSigAToB0Tag, pipeline);
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second call writes that many
    // bytes into the array.
    cmsSaveProfileToMem(cmyk, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(cmyk, bytes.data(), &size);
    // The profile now lives in its own bytes, so every lcms2 object can be freed.
    cmsPipelineFree(pipeline);
    cmsCloseProfile(cmyk);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return bytes;
}

// An RGB profile; embedded in a CMYK JPEG, its colour space does not match the data.
QByteArray srgbProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(srgb, bytes.data(), &size);
    cmsCloseProfile(srgb);
    return bytes;
}

// A CMYK JPEG as Adobe's programs write it (inks stored inverted, the Adobe marker), of size
// pixels all of the inverted inks given, with the profile embedded.
QByteArray cmykJpeg(QSize size, const std::array<uchar, 4> &inverted, const QByteArray &profile)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager is used, so a libjpeg error ends the process rather than
    // returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates and grows the buffer itself; it is copied and then freed with free at the
    // end.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so it must come after it; for CMYK input libjpeg
    // also writes the Adobe marker.
    jpeg_set_defaults(&info);
    // Quality 100 keeps the stored inks close enough that the decoded colour can be held to within
    // 3 of lcms2's result.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The profile can only be written after jpeg_start_compress and before the first scanline.
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(profile.constData()), unsigned(profile.size()));
    // One row serves every scanline; x % 4 picks the ink, so a width of 64 gives 256 bytes of C,
    // M, Y, K repeated.
    std::vector<uchar> row(size_t(size.width()) * 4);
    for (size_t x = 0; x < row.size(); ++x)
        row[x] = inverted[x % 4];
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied before the libjpeg buffer is freed.
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    std::free(buffer);
    return bytes;
}

// What lcms2 itself makes of the inverted inks through the profile.
QColor throughProfile(const QByteArray &profile, const std::array<uchar, 4> &inverted)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // TYPE_CMYK_8_REV reads the bytes as inverted inks, the way the JPEG stores them, so this is
    // the colour the decoder has to reach.
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_8_REV, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    uchar rgb[3] = {};
    cmsDoTransform(transform, inverted.data(), rgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// Returns the largest difference in any one channel: (10,20,30) against (12,15,30) gives 5.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(CmykPictures, AreConvertedThroughTheirProfileAtAnySize)
{
    // The grid alone is 6561 nodes of three 16-bit values, about 39 KB, so this size check fails
    // if the table was left out.
    const QByteArray profile = cmykProfile();
    ASSERT_GT(profile.size(), 1000);
    // Inverted inks: 255 is no ink. A light blue, a dark red, a mid grey.
    const std::array<uchar, 4> colours[] = {{195, 100, 255, 255}, {80, 0, 20, 200}, {255, 255, 255, 128}};
    for (const auto &inks : colours) {
        const QColor expected = throughProfile(profile, inks);
        const QByteArray jpeg = cmykJpeg({64, 48}, inks, profile);
        // QSize() is invalid, so the size callback returns the picture's own size and the decode
        // is unscaled.
        for (const QSize scaled : {QSize(), QSize(32, 24)}) {
            SCOPED_TRACE(testing::Message() << int(inks[0]) << "," << int(inks[1]) << "," << int(inks[2]) << ","
                                            << int(inks[3]) << " at " << scaled.width());
            const TDecodedPicture picture =
                decodePicture(jpeg, TColourProfiles::Apply, [scaled](QSize size) { return scaled.isValid() ? scaled : size; });
            ASSERT_EQ(picture.status, PictureOk);
            EXPECT_EQ(picture.image.size(), scaled.isValid() ? scaled : QSize(64, 48));
            // CMYK comes out as opaque RGB.
            EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
            EXPECT_LE(distance(picture.image.pixelColor(10, 10), expected), 3)
                << qPrintable(picture.image.pixelColor(10, 10).name()) << " for " << qPrintable(expected.name());
        }
    }
}

TEST(CmykPictures, AProfileThatCannotBeAppliedIsReportedNotDrawnWrong)
{
    // All four inverted inks at 0 mean full ink; the embedded sRGB profile cannot describe CMYK
    // data.
    const TDecodedPicture picture = decodePicture(cmykJpeg({16, 16}, {0, 0, 0, 0}, srgbProfile()), TColourProfiles::Apply);
    EXPECT_NE(picture.status, PictureOk);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.messages.join(' ').contains(QStringLiteral("profile"))) << qPrintable(picture.messages.join(' '));
}

// Files cut short decode only in part; the decoders make up the rest. That is damage to report.
TEST(PictureDamage, JpegsAndGifsCutShortAreMadeUpForAndSaySo)
{
    const QByteArray jpeg = TestPictures::jpeg({300, 200});
    const QByteArray gif = TestPictures::gif({64, 64});
    const struct {
        const char *name;
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"whole JPEG", jpeg, false},
        {"JPEG cut short", jpeg.left(jpeg.size() * 2 / 3), true},
        {"whole GIF", gif, false},
        {"GIF cut short", gif.left(gif.size() * 2 / 3), true},
        {"GIF without its trailer", gif.chopped(1), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TDecodedPicture picture = decodePicture(c.bytes, TColourProfiles::Apply);
        // Damage may show either as a picture made up with status ok or as a failed status; either
        // one meets the expectation.
        EXPECT_EQ(picture.madeUpForDamage || picture.status != PictureOk, c.damaged);
        EXPECT_EQ(picture.messages.isEmpty(), !c.damaged) << qPrintable(picture.messages.join(' '));
    }
    // The hand-written GIF is red on its left half and blue on its right, so (5,60) must be red
    // and (60,5) blue.
    const TDecodedPicture whole = decodePicture(gif, TColourProfiles::Apply);
    ASSERT_EQ(whole.image.size(), QSize(64, 64));
    EXPECT_EQ(whole.image.pixelColor(5, 60), QColor(Qt::red));
    EXPECT_EQ(whole.image.pixelColor(60, 5), QColor(Qt::blue));
}

// The sampling of each colour component in a JPEG's frame header, 0x11 for full resolution.
QList<int> samplingFactors(const QByteArray &jpeg)
{
    // Only a baseline frame header is searched for, so any other frame type gives an empty list,
    // which fails the comparison.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    QList<int> factors;
    if (frame < 0)
        return factors;
    // The component count follows marker 2, length 2, precision 1, height 2 and width 2, at offset
    // 9. Each component takes 3 bytes, with its sampling byte second, so three components are read
    // at offsets 11, 14 and 17.
    const int components = uchar(jpeg[frame + 9]);
    for (int c = 0; c < components; ++c)
        factors << uchar(jpeg[frame + 11 + 3 * c]);
    return factors;
}

// Single pink pixels on green: colour at half resolution mixes them brown.
QImage fineGraphic()
{
    // (x + y) odd is pink and even is green, so (11,20), with a sum of 31, is pink.
    QImage graphic(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < graphic.height(); ++y)
        for (int x = 0; x < graphic.width(); ++x)
            graphic.setPixelColor(x, y, (x + y) % 2 ? QColor(255, 105, 180) : QColor(0, 140, 0));
    return graphic;
}

TEST(TurnedPictures, KeepEveryPixelOfALosslessSourceAndTheColourOfEveryPixelOfAJpeg)
{
    const QImage graphic = fineGraphic();
    const QByteArray png = TestPictures::encoded(graphic, "PNG");
    // The stored format follows the source bytes: a PNG source stays a lossless PNG.
    const QByteArray storedPng = encodeTurnedPicture(graphic, png);
    EXPECT_EQ(pictureFormat(storedPng), "png");
    EXPECT_EQ(decodePicture(storedPng, TColourProfiles::Apply).image, graphic);

    const QByteArray storedJpeg = encodeTurnedPicture(graphic, TestPictures::jpeg({64, 48}));
    EXPECT_EQ(pictureFormat(storedJpeg), "jpeg");
    // 0x11 on all three components keeps colour at full resolution, so single pixels keep their
    // hue.
    EXPECT_EQ(samplingFactors(storedJpeg), QList<int>({0x11, 0x11, 0x11}));
    const QImage decoded = decodePicture(storedJpeg, TColourProfiles::Apply).image;
    // A tolerance of 40 allows for JPEG loss but not for the brown that half-resolution colour
    // would mix.
    EXPECT_LE(distance(decoded.pixelColor(11, 20), QColor(255, 105, 180)), 40) << qPrintable(decoded.pixelColor(11, 20).name());
    // 0x22 on luma with 0x11 on chroma means colour at half resolution in both directions.
    EXPECT_EQ(samplingFactors(encodePicture(graphic)), QList<int>({0x22, 0x11, 0x11})) << "untouched pictures stay as they were";
}

} // namespace
