#pragma once

#include "draw/DrawContext.h"

#include <vector>

class QImage;
class TShadowBitmap;

// A draw context on an off-screen 32-bit bitmap (Format_ARGB32, B, G, R, A bytes): the page
// view's back buffer, print intermediates and text shadow masks.
//
// Vector drawing and text go through QPainter; images and shadows are drawn by pixel loops of our
// own that blend by alpha. The loops map each device pixel back into the source through the
// fixed-point inverse of the transformation, visit only the visible clip rectangles and write
// whole rows. The bitmap must stay unshared (not copied) while the context lives.
class TBitmapDrawContext : public TDrawContext
{
public:
    explicit TBitmapDrawContext(QImage &bitmap);
    // Everything drawn on a shadow bitmap comes out in its grey level.
    explicit TBitmapDrawContext(TShadowBitmap &bitmap);
    ~TBitmapDrawContext() override;

    QImage &Bitmap() { return m_bitmap; }

    void DrawImage(const QImage &image, float cxDest, float cyDest, float wDest, float hDest, float angle,
                   int xSrc, int ySrc, int wSrc, int hSrc) override;
    void DrawBitmapData(const TBitmapData &data, float xDest, float yDest, float wDest, float hDest, int xSrc,
                        int ySrc, int wSrc, int hSrc) override;
    void DrawImageAlpha(const TBitmapData &data, float xDest, float yDest, float wDest, float hDest, int xSrc,
                        int ySrc, int wSrc, int hSrc) override;
    void DrawShadowRect(float cxDest, float cyDest, float wDest, float hDest, float angle,
                        float blurWidth) override;

protected:
    uint32_t DeviceColor(uint32_t colour) const override;

private:
    // The rectangles of the visible clip area inside bounds, after refreshing the target bounds.
    std::vector<TRect> visibleRects(TRect bounds);

    QImage &m_bitmap;
    const TShadowBitmap *m_shadow = nullptr;
};

// The pixel at 16.16 position (u, v), interpolated between its 2×2 neighbours per channel (alpha
// too, not premultiplied).
uint32_t BilinearSample(const TBitmapData &data, int32_t u, int32_t v);
