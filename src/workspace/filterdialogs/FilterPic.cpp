/*
 * Fits a picture into a box with its proportions kept and shows it centred in a pane. SetSource
 * scales and turns a copy of the caller's bitmap once, SetPicture stores a finished picture, and
 * paintEvent only draws what is stored.
 */
#include "workspace/filterdialogs/FilterPic.h"

#include <QPainter>
#include <cmath>

namespace {

// a * b / c rounded to nearest, as the platform's MulDiv.
int mulDiv(int a, int b, int c)
{
    return c == 0 ? 0 : int(std::lround(double(a) * b / c));
}

} // namespace

QSize FitSize(QSize picture, QSize box)
{
    if (picture.isEmpty())
        return {};
    // Fits to the box's width first, then to its height if the result is too tall. For example,
    // 4000 × 3000 into 300 × 225 gives a height of 225, so 300 × 225. For 3000 × 4000 the height
    // would be 400, which is more than 225, so the width becomes 225·3000/4000 = 168.75, rounded
    // to 169, giving 169 × 225.
    int height = mulDiv(box.width(), picture.height(), picture.width());
    int width = box.width();
    if (height > box.height()) {
        width = mulDiv(box.height(), picture.width(), picture.height());
        height = box.height();
    }
    // At least one pixel each way, so a very thin picture still has a size.
    return {std::max(1, width), std::max(1, height)};
}

TFilterPic::TFilterPic(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole area before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFilterPic::SetSource(const QImage &bitmap, int angle)
{
    if (bitmap.isNull()) {
        SetPicture({});
        return;
    }
    // For a quarter turn, the turned shape is fitted, the unturned bitmap is scaled to the
    // transposed size, and the result is then rotated into the fitted size.
    const bool across = angle == 90 || angle == 270;
    const QSize fitted = FitSize(across ? bitmap.size().transposed() : bitmap.size(), size());
    const QSize unturned = across ? fitted.transposed() : fitted;
    QImage shown = bitmap.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (angle != 0)
        shown = shown.transformed(QTransform().rotate(angle));
    // The result is converted back so the preview has the same format as the bitmap it was taken
    // from.
    SetPicture(shown.convertToFormat(bitmap.format()));
}

void TFilterPic::SetPicture(QImage bitmap)
{
    m_picture = std::move(bitmap);
    update();
}

void TFilterPic::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_picture.isNull())
        return;
    // Centred by integer halves of the space left over; the window colour fills the margins.
    painter.drawImage(QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2), m_picture);
}
