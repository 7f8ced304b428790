#pragma once

class QImage;
class QRect;
class TFBPageTemplate;

// The small picture of a page layout that its item in the layout list and the new-document
// wizard show: the page (both pages of a panorama layout) as white rectangles with grey outlines
// and the layout's frame boxes in the same style, fitted into rect of the bitmap and centred.
void DrawLayoutPreview(const TFBPageTemplate &layout, QImage &bitmap, const QRect &rect);
