// Arbitrary bytes read as the RTF of a text element, laid out and drawn turned and scaled into a
// small bitmap, as the page view does. A syntax error is the expected answer to broken input;
// anything else that escapes, crashes or hangs is a finding.
//
// The input is also edited (a few bytes taken out or put in, as typing does) and the edited text
// read by the drawer that read the input, which reads only what changed: it must come to the same
// tokens and measures as a drawer reading the edited text whole.

#include "platform/Windows1252.h"
#include "draw/BitmapDrawContext.h"
#include "richtext/RTFDrawer.h"
#include "richtext/RTFParser.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

namespace {

// The text with bytes from..from + taken removed and, when put is set, that byte put in their place.
QString edited(const QString &text, size_t from, size_t taken, std::optional<char> put)
{
    QString result = text;
    const qsizetype at = std::min(qsizetype(from), result.size());
    result.remove(at, std::min(qsizetype(taken), result.size() - at));
    if (put)
        result.insert(at, QLatin1Char(*put));
    return result;
}

// The tokens as read, or nothing when the text is refused.
std::optional<std::vector<TRTFToken>> read(TRTFDrawer &drawer, const QString &text)
{
    try {
        drawer.SetRTF(text);
    } catch (const RTFParseException &) {
        return std::nullopt;
    }
    return drawer.Tokens();
}

bool sameTokens(const std::vector<TRTFToken> &a, const std::vector<TRTFToken> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TRTFToken &x, const TRTFToken &y) {
        return x.Kind == y.Kind && x.Text == y.Text && x.FieldInstruction == y.FieldInstruction &&
               x.Font == y.Font && x.Alignment == y.Alignment && x.Width == y.Width && x.Height == y.Height &&
               x.Ascent == y.Ascent && std::ranges::equal(x.Positions, y.Positions);
    });
}

// Reads the edit of the text that the drawer read last, and the edit whole with a drawer of its own.
void checkReadingAgain(TRTFDrawer &drawer, const QString &text, const uint8_t *data, size_t size)
{
    const auto byteAt = [&](size_t i) { return i < size ? data[i] : uint8_t(0); };
    const size_t from = size ? (size_t(byteAt(4)) << 8 | byteAt(5)) % size : 0;
    const uint8_t edit = byteAt(6);
    const std::optional<char> put = edit & 1 ? std::optional<char>(char(byteAt(7))) : std::nullopt;
    const QString after = edited(text, from, edit >> 5, put);
    const auto again = read(drawer, after);
    TRTFDrawer whole;
    const auto fresh = read(whole, after);
    if (again.has_value() != fresh.has_value() || (again && !sameTokens(*again, *fresh)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Windows1252::toUnicode(reinterpret_cast<const char *>(data), qsizetype(size));
    TRTFDrawer drawer;
    if (!read(drawer, text))
        return 0;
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
    checkReadingAgain(drawer, text, data, size);
    return 0;
}
