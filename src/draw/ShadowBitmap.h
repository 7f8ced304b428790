#pragma once

#include <cstdint>
#include <QImage>

// A 32-bit bitmap on which everything drawn comes out in one grey level, so that text rendered on
// it becomes the coverage mask of its shadow; Blur then turns the mask into a coloured alpha layer.
// Draw on it through a TBitmapDrawContext made for it: pens, brushes and fonts take the grey level
// current at the time of drawing. Set the size before making the context.
class TShadowBitmap : public QImage
{
public:
    TShadowBitmap();

    void SetSize(int width, int height);
    uint8_t Level() const { return m_level; }
    // The grey of the level as a colour 0x00BBGGRR.
    uint32_t GreyColor() const;
    // Fills the whole bitmap with black, alpha 0.
    void Clear();
    // 0 % gives level 255 (an opaque shadow after blurring), 100 % gives 0; clamped to 0..100.
    void SetDensity(float percent);
    void Blur(uint32_t colour, float sigma);
    // The smallest rectangle that holds every pixel with some alpha; an empty one when none has.
    QRect InkRect() const;

private:
    uint8_t m_level = 128;
};
