// Arbitrary bytes read as the RTF of a text element, laid out and drawn turned and scaled into a
// small bitmap, as the page view does. A syntax error is the expected answer to broken input;
// anything else that escapes, crashes or hangs is a finding.

#include "platform/Windows1252.h"
#include "draw/BitmapDrawContext.h"
#include "richtext/RTFDrawer.h"
#include "richtext/RTFParser.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TRTFDrawer drawer;
    try {
        drawer.SetRTF(Windows1252::toUnicode(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const RTFParseException &) {
        return 0;
    }
    // The box, the scale and the angle come from the first bytes of the input, so that narrow and
    // wide layouts, tiny and huge scales are all reached.
    const auto byteAt = [&](size_t i) { return i < size ? data[i] : uint8_t(0); };
    const float width = float(byteAt(0) % 64);
    const float height = float(byteAt(1) % 64);
    const float scale = 0.05f + float(byteAt(2)) / 16.0f;
    const float angle = float(byteAt(3)) * 360.0f / 256.0f;
    QImage bitmap(64, 48, QImage::Format_ARGB32);
    bitmap.fill(Qt::white);
    TBitmapDrawContext ctx(bitmap);
    ctx.Transformation().Translate(32, 24);
    ctx.Transformation().Rotate(angle);
    ctx.Transformation().Scale(scale);
    drawer.Draw(ctx, 0, 0, width, height, size % 4, size % 3);
    drawer.Layout(width + 7);
    return 0;
}
