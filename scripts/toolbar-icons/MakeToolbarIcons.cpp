// Draws the program's own toolbar icons, used where the desktop has no icon theme with the
// freedesktop names: one outline style (dark grey strokes two units wide on a 32-unit grid, one
// blue accent), written as NAME.png at 32 pixels and NAME@2x.png at 64 pixels into the folder given,
// and the strip of the print-resolution traffic light.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x40, 0x40, 0x40);
const QColor kAccent(0x35, 0x84, 0xe4);
const QColor kPaper(Qt::white);

// Sets the outline pen, 2 units wide with round caps and joins. The default transparent fill gives
// no brush, so closed shapes after this call are drawn as outlines only and the shapes beneath
// them show through.
void stroke(QPainter &p, const QColor &fill = Qt::transparent)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill == Qt::transparent ? QBrush(Qt::NoBrush) : QBrush(fill));
}

// With filled set, shapes get a blue fill and no outline. Otherwise they get a blue pen 2.5 units
// wide, a little heavier than the ink strokes, and no fill.
void accent(QPainter &p, bool filled)
{
    p.setPen(filled ? QPen(Qt::NoPen) : QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(filled ? QBrush(kAccent) : QBrush(Qt::NoBrush));
}

// A sheet whose top right corner is cut on the diagonal from (19,3) to (25,9). The fold over that
// corner is drawn separately by the caller.
QPainterPath page()
{
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(19, 3);
    path.lineTo(25, 9);
    path.lineTo(25, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    return path;
}

void documentNew(QPainter &p)
{
    stroke(p, kPaper);
    p.drawPath(page());
    p.drawPolyline(QPolygonF({QPointF(19, 3), QPointF(19, 9), QPointF(25, 9)}));
    accent(p, true);
    // A blue disc of radius 7 overlaps the sheet's lower right corner. The white plus arms reach 4
    // units from its centre and use flat caps, so they end well inside the disc.
    p.drawEllipse(QPointF(23, 23), 7, 7);
    p.setPen(QPen(kPaper, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(23, 19), QPointF(23, 27));
    p.drawLine(QPointF(19, 23), QPointF(27, 23));
}

void documentOpen(QPainter &p)
{
    stroke(p, kPaper);
    p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(12, 7), QPointF(15, 10), QPointF(27, 10), QPointF(27, 26),
                             QPointF(3, 26)}));
    accent(p, true);
    p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(8, 15), QPointF(30, 15), QPointF(26, 26)}));
    // The flap is filled by accent(), which sets no pen, so it is outlined again here without a
    // brush to keep the blue visible.
    stroke(p);
    p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(8, 15), QPointF(30, 15), QPointF(26, 26)}));
}

void documentSave(QPainter &p)
{
    stroke(p, kPaper);
    p.drawRoundedRect(QRectF(5, 4, 22, 24), 2, 2);
    p.drawRect(QRectF(10, 4, 12, 8));
    accent(p, true);
    p.drawRect(QRectF(9, 17, 14, 11));
    // This outlines the blue label, which was filled without a pen.
    stroke(p);
    p.drawRect(QRectF(9, 17, 14, 11));
    p.drawLine(QPointF(18, 6), QPointF(18, 10));
}

void documentPrint(QPainter &p)
{
    stroke(p, kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));
    // The order makes the overlaps. The body (y 11 to 23) is drawn over the lower part of the top
    // sheet (y 3 to 13), and the output sheet drawn after it covers the body's lower edge.
    stroke(p, QColor(0xd8, 0xd8, 0xd8));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    stroke(p, kPaper);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.drawLine(QPointF(12, 23), QPointF(20, 23));
    p.drawLine(QPointF(12, 26), QPointF(18, 26));
    accent(p, true);
    p.drawEllipse(QPointF(24.5, 15.5), 1.6, 1.6);
}

void editUndo(QPainter &p)
{
    accent(p, false);
    QPainterPath path;
    path.moveTo(9, 12);
    path.lineTo(21, 12);
    // The curve turns back from (21,12) to (21,26), so the stroke ends at (12,26) below its start.
    path.cubicTo(30, 12, 30, 26, 21, 26);
    path.lineTo(12, 26);
    p.drawPath(path);
    accent(p, true);
    p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(11, 5), QPointF(11, 19)}));
}

// The undo arrow turned to the right.
void editRedo(QPainter &p)
{
    // Translating before mirroring maps x to 32 - x within the grid. For example, undo's arrow tip
    // at x = 3 lands at x = 29.
    p.translate(32, 0);
    p.scale(-1, 1);
    editUndo(p);
}

void editDelete(QPainter &p)
{
    stroke(p, kPaper);
    p.drawPolygon(QPolygonF({QPointF(8, 9), QPointF(10, 29), QPointF(22, 29), QPointF(24, 9)}));
    p.drawLine(QPointF(5, 8), QPointF(27, 8));
    p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(13, 4), QPointF(19, 4), QPointF(20, 8)}));
    accent(p, false);
    for (const int x : {13, 16, 19})
        p.drawLine(QPointF(x, 13), QPointF(x, 25));
}

void objectRotateRight(QPainter &p)
{
    stroke(p, kPaper);
    p.drawRect(QRectF(11, 11, 10, 14));
    accent(p, false);
    const QRectF circle(4, 5, 24, 24);
    QPainterPath arc;
    arc.arcMoveTo(circle, 200);
    // The negative sweep runs 250 degrees clockwise from 200 degrees.
    arc.arcTo(circle, 200, -250);
    p.drawPath(arc);
    accent(p, true);
    // The head at the arc's end (310 degrees), pointing along it, clockwise.
    p.drawPolygon(QPolygonF({QPointF(28.5, 22.5), QPointF(19, 23), QPointF(27, 14.5)}));
}

void objectRotateLeft(QPainter &p)
{
    // The same mirror as editRedo, so the rotation arrow turns the other way.
    p.translate(32, 0);
    p.scale(-1, 1);
    objectRotateRight(p);
}

// A picture touched by a magic wand.
void imageFilter(QPainter &p)
{
    stroke(p, kPaper);
    p.drawRect(QRectF(3, 7, 20, 16));
    p.drawPolyline(QPolygonF({QPointF(5, 21), QPointF(10, 15), QPointF(14, 19)}));
    accent(p, false);
    p.drawLine(QPointF(13, 29), QPointF(25, 17));
    for (const QLineF &ray : {QLineF(27, 9, 27, 13), QLineF(25, 11, 29, 11), QLineF(22, 5, 22, 7), QLineF(29, 4, 29, 6)})
        p.drawLine(ray);
}

void insertText(QPainter &p)
{
    // The T is built from filled rectangles with no pen, so its edges stay square.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(5, 4, 18, 4));
    p.drawRect(QRectF(12, 4, 4, 23));
    p.drawRect(QRectF(9, 25, 10, 2));
    accent(p, false);
    p.drawLine(QPointF(26, 13), QPointF(26, 28));
    p.drawLine(QPointF(23.5, 12), QPointF(28.5, 12));
    p.drawLine(QPointF(23.5, 29), QPointF(28.5, 29));
}

void imageGeneric(QPainter &p)
{
    p.setPen(Qt::NoPen);
    // A grey shadow is offset 3 units right and down. The framed picture drawn next covers all of
    // it except its right and bottom edges.
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    p.drawRect(QRectF(6, 9, 24, 19));
    stroke(p, kPaper);
    p.drawRect(QRectF(3, 6, 24, 19));
    accent(p, true);
    p.drawPolygon(QPolygonF({QPointF(5, 23), QPointF(12, 14), QPointF(17, 20), QPointF(20, 17), QPointF(25, 23)}));
    p.drawEllipse(QPointF(21, 11), 2.2, 2.2);
}

void windowClose(QPainter &p)
{
    stroke(p, kPaper);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    accent(p, false);
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

// The calendar panel's year buttons: a plus and a minus, bold enough to read at 16 pixels.
void listAdd(QPainter &p)
{
    // Pens 5 units wide, against 2 for the other icons, so the signs stay bold when shown small.
    p.setPen(QPen(kAccent, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 6), QPointF(16, 26));
    p.drawLine(QPointF(6, 16), QPointF(26, 16));
}

void listRemove(QPainter &p)
{
    p.setPen(QPen(kAccent, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 16), QPointF(26, 16));
}

// Each of these fifteen entries pairs a file name with the function that draws it on the 32-unit
// grid. main writes two files for each entry.
const std::pair<const char *, std::function<void(QPainter &)>> kIcons[] = {
    {"document-new", documentNew},   {"document-open", documentOpen},
    {"document-save", documentSave}, {"document-print", documentPrint},
    {"edit-undo", editUndo},         {"edit-redo", editRedo},         {"edit-delete", editDelete},
    {"object-rotate-right", objectRotateRight}, {"object-rotate-left", objectRotateLeft},
    {"image-filter", imageFilter}, {"insert-text", insertText},
    {"image-x-generic", imageGeneric}, {"window-close", windowClose},
    {"list-add", listAdd},         {"list-remove", listRemove},
};

// The print-resolution traffic light as four 16 x 32 tiles: all lamps off, red, yellow, green lit.
// Magenta is the transparent colour, so the housing is drawn with sharp edges.
QImage resolutionLights()
{
    // RGB32 has no alpha, so transparency comes only from the magenta background.
    QImage strip(64, 32, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    const QColor lit[] = {QColor(0xe0, 0x1b, 0x24), QColor(0xf6, 0xd3, 0x2d), QColor(0x33, 0xd1, 0x7a)};
    for (int tile = 0; tile < 4; ++tile) {
        // Antialiasing is off for the housing so no blended pixels sit between it and the magenta.
        // It is switched on again for the round lamps.
        p.setRenderHint(QPainter::Antialiasing, false);
        // The housing is 12 wide inside each 16-wide tile, spanning tile * 16 + 2 to tile * 16 +
        // 14.
        p.fillRect(tile * 16 + 2, 0, 12, 32, QColor(0x3d, 0x3d, 0x3d));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int lamp = 0; lamp < 3; ++lamp) {
            // Tile 0 matches no lamp, so all three stay grey. In tile 1 lamp 0 is red, in tile 2
            // lamp 1 is yellow, and in tile 3 lamp 2 is green.
            p.setBrush(tile == lamp + 1 ? lit[lamp] : QColor(0x77, 0x77, 0x77));
            // The lamp centres sit at y 5.5, 16 and 26.5 with radius 4, so the three lamps span y
            // 1.5 to 30.5 of the 32-pixel housing.
            p.drawEllipse(QPointF(tile * 16 + 8, 5.5 + lamp * 10.5), 4, 4);
        }
    }
    return strip;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with status 2, while a failed write exits with status 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto &[name, draw] : kIcons) {
        for (const int scale : {1, 2}) {
            // The image is premultiplied ARGB filled with transparent, so anything the drawing
            // function does not touch stays transparent in the PNG.
            QImage icon(32 * scale, 32 * scale, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            // Drawing functions always work on the 32-unit grid, and this scale enlarges
            // coordinates and pen widths alike. At scale 2, the point (23,23) lands on pixel
            // (46,46).
            painter.scale(scale, scale);
            draw(painter);
            // Painting is finished before the image is saved.
            painter.end();
            const QString file = QString::fromLatin1(name) + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            // The first failed write stops the run, and files already written stay in the folder.
            if (!icon.save(folder.filePath(file))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(file)));
                return 1;
            }
        }
    }
    // The strip is written once at its own 64 x 32 size, with no @2x copy.
    if (!resolutionLights().save(folder.filePath(QStringLiteral("resolution-light.png")))) {
        std::fprintf(stderr, "cannot write the resolution light\n");
        return 1;
    }
    return 0;
}
