#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QWidget>

// The base of the panels that live in a tab of the main window's bottom row: a borderless child
// that fills its tab page and is translated like any form. The tab page paints the themed tab
// body behind it, so the panel itself stays transparent.
//
// A panel builds its children in its constructor and calls InitLocalizerForm() at its end.
class TSubForm : public QWidget, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TSubForm(QWidget *tabPage);
};
