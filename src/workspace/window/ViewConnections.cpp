/*
 * Connects every change signal of the page view and the pages panel to the matching notification
 * of the Multicaster, passing the sender so that listeners can tell where a change came from. A
 * further connection clears the view's focus when the panel reports a layout being dropped on the
 * page that holds the focused element.
 */
#include "workspace/window/ViewConnections.h"

#include "document/ZereroduDocument.h"
#include "workspace/common/Multicaster.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/ZereroduMainview.h"

void ConnectViewsToMulticaster(TFBMainView &view, TSFormSeiten &panel)
{
    TFBMainView *v = &view;
    TSFormSeiten *p = &panel;
    // Each connection uses its sender as context object, so Qt drops the connection when that
    // widget is destroyed.
    QObject::connect(v, &TFBMainView::ViewChanged, v, [v](int index) { Multicaster().NotifyViewChanged(v, index); });
    QObject::connect(v, &TFBMainView::PageListChanged, v, [v] { Multicaster().NotifyPageListChanged(v); });
    QObject::connect(v, &TFBMainView::ElementChanged, v,
                     [v](TFBElement *element) { Multicaster().NotifyElementChanged(v, element); });
    QObject::connect(v, &TFBMainView::PageChanged, v, [v](TFBPage *page) { Multicaster().NotifyPageChanged(v, page); });
    QObject::connect(v, &TFBMainView::SpreadChanged, v,
                     [v](int index) { Multicaster().NotifySpreadChanged(v, *v->Document(), index); });
    QObject::connect(p, &TSFormSeiten::ViewChanged, p, [p](int index) { Multicaster().NotifyViewChanged(p, index); });
    QObject::connect(p, &TSFormSeiten::PageListChanged, p, [p] { Multicaster().NotifyPageListChanged(p); });
    QObject::connect(p, &TSFormSeiten::ElementEdited, p,
                     [p](TFBElement *element) { Multicaster().NotifyElementChanged(p, element); });
    QObject::connect(p, &TSFormSeiten::PageEdited, p, [p](TFBPage *page) { Multicaster().NotifyPageChanged(p, page); });
    // The context is the view, so this connection ends when either widget goes away. Focus on
    // elements of other pages stays.
    QObject::connect(p, &TSFormSeiten::LayoutDropping, v, [v](TFBPage *page) {
        if (v->FocusedElement() && v->FocusedElement()->Page == page)
            v->SetFocusedElement(nullptr);
    });
}
