#pragma once

class QWidget;
class TFBDocument;
class TFBPage;
struct TPointF;

// What the page view and the pages panel share about spreads.

// The page of the spread under the point (dx, dy) in spread millimetres; none between the pages.
TFBPage *SpreadPageAt(const TFBDocument &doc, int spread, TPointF d);
// Asks the user whether the spread on show may be deleted (a page or a double page).
bool ConfirmSpreadDeletion(QWidget *parent, const TFBDocument &doc);
