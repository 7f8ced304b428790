/*
 * Places each panel in its tab page's vertical layout, and creates one without margins if the page
 * has none.
 */
#include "workspace/panels/Subform.h"

#include <QVBoxLayout>

TSubForm::TSubForm(QWidget *tabPage) : QWidget(tabPage), TLocalizerForm(this)
{
    auto *layout = qobject_cast<QVBoxLayout *>(tabPage->layout());
    if (!layout) {
        layout = new QVBoxLayout(tabPage);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
}
