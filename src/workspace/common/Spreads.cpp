/*
 * Hit-tests points against a spread's pages for each screen mode, and asks the user in the current
 * language before a spread is deleted.
 */
#include "workspace/common/Spreads.h"

#include "document/ZereroduDocument.h"
#include "localization/Localize.h"

#include <QMessageBox>

namespace {

bool inside(float x, float y, float w, float h)
{
    // Right and bottom edges are exclusive, so in edge-to-edge mode a point on the shared border
    // belongs to the right page only.
    return x >= 0 && x < w && y >= 0 && y < h;
}

} // namespace

TFBPage *SpreadPageAt(const TFBDocument &doc, int spread, TPointF d)
{
    TFBPage *left = doc.LeftPage(spread);
    TFBPage *right = doc.RightPage(spread);
    const float w = doc.PageWidth;
    const float h = doc.PageHeight;
    // Mode 0 shows a single page, so every point maps to the left page, even outside it. Mode 1
    // shifts both pages by Umschlagbreite and puts Stegbreite between them: with width 210,
    // Stegbreite 10 and Umschlagbreite 5, x 220 hits neither, 215 being past the left page and -5
    // before the right one.
    switch (doc.ScreenMode) {
    case 0:
        return left;
    case 1: {
        const float m = doc.Umschlagbreite;
        if (left && inside(d.X - m, d.Y - m, w, h))
            return left;
        if (right && inside(d.X - w - doc.Stegbreite - m, d.Y - m, w, h))
            return right;
        return nullptr;
    }
    default:
        if (left && inside(d.X, d.Y, w, h))
            return left;
        if (right && inside(d.X - w, d.Y, w, h))
            return right;
        return nullptr;
    }
}

bool ConfirmSpreadDeletion(QWidget *parent, const TFBDocument &doc)
{
    static const QString page = QStringLiteral("Soll die Seite wirklich gelöscht werden?");
    static const QString spread = QStringLiteral("Soll die Doppelseite wirklich gelöscht werden?");
    // Both questions are registered, whatever the mode, so each is known to the localizer.
    RegisterString(page);
    RegisterString(spread);
    const QString question = Translate(doc.ScreenMode == 0 ? page : spread);
    // Any answer other than No counts as consent.
    return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No) !=
           QMessageBox::No;
}
