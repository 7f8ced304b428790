#pragma once

class QWidget;

// Gives a control that shows no text of its own (an arrow or icon button, a slider, a picture,
// a list drawn by hand) its tool tip as the name a screen reader says: now, and again whenever
// the tool tip changes, as it does when the form is translated.
void NameAfterToolTip(QWidget *control);
